#include "exhaustive/memory_at_hand.hpp"

#include <fcntl.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string_view>

namespace hop::solvers {

namespace {

constexpr std::size_t kUnknown = std::numeric_limits<std::size_t>::max();

// Reads a small system file whole; empty when it cannot be read.
std::string_view read_small(const char* path, char (&buf)[8192]) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::size_t size = 0;
  while (size < sizeof buf) {
    const ssize_t got = ::read(fd, buf + size, sizeof buf - size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    size += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return {buf, size};
}

// The leading decimal number of `text`, if it starts with one (after blanks).
std::optional<std::uint64_t> leading_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::uint64_t value = 0;
  const std::size_t start = i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const auto d = static_cast<std::uint64_t>(text[i] - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  if (i == start) return std::nullopt;
  return value;
}

// A "Name:   123 kB" field of /proc/meminfo, in bytes.
std::optional<std::uint64_t> meminfo_field(std::string_view info, std::string_view name) {
  for (std::size_t at = 0; at < info.size();) {
    std::size_t end = info.find('\n', at);
    if (end == std::string_view::npos) end = info.size();
    const std::string_view line = info.substr(at, end - at);
    if (line.size() > name.size() && line.substr(0, name.size()) == name &&
        line[name.size()] == ':') {
      const auto kb = leading_number(line.substr(name.size() + 1));
      if (!kb || *kb > std::numeric_limits<std::uint64_t>::max() / 1024) return std::nullopt;
      return *kb * 1024;
    }
    at = end + 1;
  }
  return std::nullopt;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

// What the kernel estimates can be had without swapping, plus free swap.
std::optional<std::uint64_t> system_available() {
  char buf[8192];
  const std::string_view info = read_small("/proc/meminfo", buf);
  const auto available = meminfo_field(info, "MemAvailable");
  if (available) return saturating_add(*available, meminfo_field(info, "SwapFree").value_or(0));
  struct sysinfo si {};
  if (::sysinfo(&si) != 0) return std::nullopt;
  // Without the kernel's estimate, count only memory that is free outright.
  const std::uint64_t unit = si.mem_unit == 0 ? 1 : si.mem_unit;
  const std::uint64_t units = saturating_add(saturating_add(si.freeram, si.bufferram), si.freeswap);
  return units > std::numeric_limits<std::uint64_t>::max() / unit
             ? std::numeric_limits<std::uint64_t>::max()
             : units * unit;
}

// The memory limit of the control group the process sees as its own, if any.
std::optional<std::uint64_t> group_limit() {
  char buf[8192];
  for (const char* path : {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
    if (const auto limit = leading_number(read_small(path, buf))) return limit;  // "max" reads as none
  }
  return std::nullopt;
}

}  // namespace

std::size_t memory_at_hand() {
  std::uint64_t at_hand = std::numeric_limits<std::uint64_t>::max();
  if (const auto available = system_available()) at_hand = *available;
  if (const auto limit = group_limit()) at_hand = std::min(at_hand, *limit);
  if (at_hand == std::numeric_limits<std::uint64_t>::max()) return kUnknown;
  // The figures are estimates: keep a sixteenth in reserve.
  at_hand -= at_hand / 16;
  return at_hand > kUnknown - 1 ? kUnknown - 1 : static_cast<std::size_t>(at_hand);
}

void ensure_memory_at_hand(std::size_t bytes) {
  // Small arrays are left to the allocator: asking the system costs more
  // than they do.
  constexpr std::size_t kSmall = std::size_t{64} << 20;
  if (bytes > kSmall && bytes > memory_at_hand()) throw std::bad_alloc();
}

}  // namespace hop::solvers
