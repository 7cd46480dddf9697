// Finding the executables: hopsuite's own folder, and whether a path is a
// file that can run.
#include "hopsuite/core/executables.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace hopsuite {

std::string own_folder() {
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t len = readlink("/proc/self/exe", buf.data(), buf.size());
    if (len < 0) return ".";
    if (static_cast<std::size_t>(len) < buf.size()) {
      std::string path(buf.data(), static_cast<std::size_t>(len));
      const auto slash = path.rfind('/');
      return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    }
    buf.resize(buf.size() * 2);
  }
}

bool is_executable_file(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace hopsuite
