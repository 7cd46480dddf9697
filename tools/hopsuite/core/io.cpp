// Reading inputs (a file or standard input) and writing results for the
// commands, with every failure turned into a readable message.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hopsuite/core/io.hpp"

namespace hopsuite {

namespace {

void write_all(int fd, std::string_view text, const char* what) {
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE && fd == STDOUT_FILENO) throw ReaderGone();
      throw StreamTrouble(std::string("cannot write to ") + what + ": " + std::strerror(errno));
    }
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

}  // namespace

std::string display_name(const std::string& path) { return path == "-" ? "<stdin>" : path; }

std::string read_input(const std::string& path) {
  const bool stdin_wanted = path == "-";
  const int fd = stdin_wanted ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Trouble("cannot open " + path + ": " + std::strerror(errno));
  std::string data;
  char buf[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got > 0) {
      data.append(buf, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    const int error = errno;
    if (!stdin_wanted) ::close(fd);
    if (got < 0) throw Trouble("cannot read " + display_name(path) + ": " + std::strerror(error));
    return data;
  }
}

void emit(std::string_view text) { write_all(STDOUT_FILENO, text, "standard output"); }

void note(std::string_view text) { write_all(STDERR_FILENO, text, "standard error"); }

bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace hopsuite
