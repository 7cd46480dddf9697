// Reading inputs (a file or standard input) and writing results for the
// commands, with every failure turned into a readable message.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "hopsuite/core/io.hpp"

namespace hopsuite {

namespace {

// Moves bytes between descriptors and strings. Input goes through one read loop that stops at a
// cap; one of its callers hands on the cut text with a flag, the other turns the cut into Trouble.
// A named path is opened first and checked on its descriptor, so the file examined is the file
// read. Output goes through the loop below, which repeats until the whole text is taken, as one
// write may accept only part of it.
void write_all(int fd, std::string_view text, const char* what) {
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      // Only a closed standard output counts as the reader having gone; EPIPE on standard error is
      // a StreamTrouble like other write errors.
      if (errno == EPIPE && fd == STDOUT_FILENO) throw ReaderGone();
      throw StreamTrouble(std::string("cannot write to ") + what + ": " + std::strerror(errno));
    }
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

std::string kind_of(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a link";
  return "a special file";
}

// Everything `fd` still holds, or its first `max_bytes` bytes and `cut`
// once more follow.
CappedInput read_upto(int fd, const std::string& path, std::uint64_t max_bytes, std::uint64_t expected) {
  CappedInput in;
  // The expected size only saves reallocations, and the cap bounds it. Reading still goes on to
  // the end of the input, so a file that has grown since it was measured is held to the cap as
  // well.
  in.text.reserve(static_cast<std::size_t>(std::min(expected, max_bytes)) + 1);
  char buf[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got > 0) {
      // The text never exceeds max_bytes, so the subtraction cannot wrap. With a cap of 10 and 8
      // bytes held, a read of 5 finds room for 2: two bytes are added and cut is set. An input of
      // exactly 10 bytes fills the room without a cut, and the next read returns 0 and ends the
      // loop.
      const std::size_t room = static_cast<std::size_t>(max_bytes - in.text.size());
      in.cut = static_cast<std::size_t>(got) > room;
      in.text.append(buf, std::min(static_cast<std::size_t>(got), room));
      if (in.cut) return in;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw Trouble("cannot read " + display_name(path) + ": " + std::strerror(errno));
    return in;
  }
}

// Everything `fd` still holds, refused once it passes `max_bytes`.
std::string read_capped(int fd, const std::string& path, std::uint64_t max_bytes, std::uint64_t expected) {
  CappedInput in = read_upto(fd, path, max_bytes, expected);
  if (in.cut) throw input_too_large(path, max_bytes);
  return std::move(in.text);
}

}  // namespace

std::string display_name(const std::string& path) { return path == "-" ? "<stdin>" : path; }

Trouble input_too_large(const std::string& path, std::uint64_t max_bytes) {
  return Trouble("cannot read " + display_name(path) + ": more than " + std::to_string(max_bytes) +
                 " bytes, the most hopsuite reads of one input (--max-input-bytes sets another)");
}

OpenedFile open_regular_file(const std::string& path, bool follow_link) {
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow_link ? 0 : O_NOFOLLOW);
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    if (errno == ELOOP && !follow_link) throw Trouble("cannot read " + path + ": a link, not a regular file");
    throw Trouble("cannot open " + path + ": " + std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Saved first, because close may set errno itself.
    const int error = errno;
    ::close(fd);
    throw Trouble("cannot read " + path + ": " + std::strerror(error));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (S_ISDIR(st.st_mode)) throw Trouble("cannot read " + path + ": " + std::strerror(EISDIR));
    throw Trouble("cannot read " + path + ": " + kind_of(st.st_mode) + ", not a regular file");
  }
  return {fd, static_cast<std::uint64_t>(st.st_size)};
}

std::string read_input(const std::string& path, std::uint64_t max_bytes) {
  if (path == "-") return read_capped(STDIN_FILENO, path, max_bytes, 0);
  const OpenedFile file = open_regular_file(path);
  // Refused before a byte is read: a sparse file of gigabytes costs nothing.
  if (file.size > max_bytes) {
    ::close(file.fd);
    throw input_too_large(path, max_bytes);
  }
  // read_capped can throw, and the descriptor is a plain int that nothing closes by itself, so
  // both ways out close it.
  try {
    std::string data = read_capped(file.fd, path, max_bytes, file.size);
    ::close(file.fd);
    return data;
  } catch (...) {
    ::close(file.fd);
    throw;
  }
}

CappedInput read_standard_input_upto(std::uint64_t max_bytes) { return read_upto(STDIN_FILENO, "-", max_bytes, 0); }

void emit(std::string_view text) { write_all(STDOUT_FILENO, text, "standard output"); }

void note(std::string_view text) { write_all(STDERR_FILENO, text, "standard error"); }

bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace hopsuite
