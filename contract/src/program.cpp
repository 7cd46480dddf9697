#include "hop/program.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>

namespace hop {

namespace {

// Runs the entry and maps every exception to its one-line reason.
bool run_guarded(Entry entry, Reader& in, Writer& out, std::string& reason) {
  try {
    entry(in, out);
    if (!out.written()) {
      reason = "no answer was written";
      return false;
    }
    return true;
  } catch (const std::bad_alloc&) {
    reason = "cannot allocate memory";
  } catch (const std::exception& e) {
    reason = e.what();
  }
  return false;
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

int fail(const char* name, const std::string& reason) {
  std::string line = std::string(name) + ": " + reason + "\n";
  (void)write_all(STDERR_FILENO, line.data(), line.size());
  return 1;
}

}  // namespace

bool run_in_memory(Entry entry, std::string_view input, std::string& output, std::string& reason) {
  Reader in(input);
  Writer out;
  output.clear();
  reason.clear();
  if (!run_guarded(entry, in, out, reason)) return false;
  output = out.text();
  return true;
}

int run_program(const char* name, Entry entry) {
  // A closed pipe must surface as a failed write, not as a signal.
  std::signal(SIGPIPE, SIG_IGN);
  std::string reason;
  Writer out;
  {
    Reader in(STDIN_FILENO);
    if (!run_guarded(entry, in, out, reason)) return fail(name, reason);
  }
  if (!write_all(STDOUT_FILENO, out.text().data(), out.text().size())) {
    return fail(name, std::string("cannot write the answer: ") + std::strerror(errno));
  }
  return 0;
}

}  // namespace hop
