// Finding and removing what an interrupted run of hopsuite left behind.
#include "hopsuite/folder/leftovers.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "hopsuite/core/trouble.hpp"

namespace hopsuite {

namespace {

bool digits(std::string_view s) {
  if (s.empty() || s.size() > 18) return false;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

bool is_stale_leftover(std::string_view name) {
  constexpr std::string_view kMark = ".hopsuite-";
  if (name.empty() || name.front() != '.') return false;
  const std::size_t at = name.rfind(kMark);
  if (at == std::string_view::npos) return false;
  const std::string_view rest = name.substr(at + kMark.size());  // PID-N
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos || !digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1))) return false;
  const long long pid = std::stoll(std::string(rest.substr(0, dash)));
  if (pid <= 0 || pid > 0x3fffffff) return false;
  // Gone when no process of that number exists; one that exists may be the
  // run still writing it.
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::vector<std::string> remove_stale_leftovers(const std::string& dir) {
  namespace fs = std::filesystem;
  std::vector<std::string> removed;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code e2;
    if (!it->is_regular_file(e2) || it->is_symlink(e2) || !is_stale_leftover(name)) continue;
    if (::unlink(it->path().c_str()) != 0 && errno != ENOENT) {
      throw Trouble("cannot remove " + it->path().string() + ": " + std::strerror(errno));
    }
    removed.push_back(name);
  }
  return removed;
}

}  // namespace hopsuite
