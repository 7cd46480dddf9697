// A solver's entry function wired to the process or run in memory, every
// failure mapped to its one-line reason.
#include "hop/program.hpp"

#include <sys/resource.h>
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

// Caps the address space at the machine's physical memory, so that a table
// too large for memory fails as an allocation instead of drawing the
// out-of-memory killer while it is being filled. Sanitizer runtimes reserve
// huge address ranges up front, so their builds keep the default.
void limit_memory_to_physical() {
#if defined(__SANITIZE_ADDRESS__)
  return;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
  return;
#endif
#endif
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return;
  const auto physical = static_cast<rlim_t>(pages) * static_cast<rlim_t>(page_size);
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0) return;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= physical) return;
  limit.rlim_cur = physical;
  (void)setrlimit(RLIMIT_AS, &limit);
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

int run_program(const char* name, Entry entry, ReadMode mode) {
  // A closed pipe must surface as a failed write, not as a signal.
  std::signal(SIGPIPE, SIG_IGN);
  limit_memory_to_physical();
  std::string reason;
  Writer out;
  {
    if (mode == ReadMode::formatted) {
      Reader in{Reader::FormattedStdin{}};
      if (!run_guarded(entry, in, out, reason)) return fail(name, reason);
    } else {
      Reader in(STDIN_FILENO);
      if (!run_guarded(entry, in, out, reason)) return fail(name, reason);
    }
  }
  if (!write_all(STDOUT_FILENO, out.text().data(), out.text().size())) {
    return fail(name, std::string("cannot write the answer: ") + std::strerror(errno));
  }
  return 0;
}

}  // namespace hop
