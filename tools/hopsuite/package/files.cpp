// Shared file rules of the readers of a setter's folder.
#include "hopsuite/package/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "hopsuite/core/trouble.hpp"

namespace hopsuite::package {

namespace fs = std::filesystem;

std::string join_path(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

void must_be_readable(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw Trouble("cannot read " + path + ": " + std::strerror(errno));
  ::close(fd);
}

// The problems list would quote the lines of whatever file a link names.
bool stays_inside(const fs::directory_entry& entry, const fs::path& folder) {
  std::error_code ec;
  if (!entry.is_symlink(ec)) return true;
  const fs::path target = fs::canonical(entry.path(), ec);
  if (ec) return false;
  const auto [end, at] = std::mismatch(folder.begin(), folder.end(), target.begin(), target.end());
  return end == folder.end() && at != target.end();
}

bool inside_package(std::string_view relative) {
  if (relative.empty() || relative.front() == '/') return false;
  const fs::path p{std::string(relative)};
  return std::none_of(p.begin(), p.end(), [](const fs::path& part) { return part == ".."; });
}

}  // namespace hopsuite::package
