// Finding the executables: hopsuite's own folder, and whether a path is a
// file that can run.
#include "hopsuite/core/executables.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace hopsuite {

// Asks the kernel and the file system where programs are, and reports trouble as a plain value:
// "." when the link to the running program cannot be read, an empty string when no folder has the
// program. The PATH search builds one full path per folder and leaves the verdict to the stat and
// access test, so the first folder that passes wins.
std::string own_folder() {
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t len = readlink("/proc/self/exe", buf.data(), buf.size());
    if (len < 0) return ".";
    // readlink cuts a long target without an error, so a result that fills the buffer may be
    // incomplete and is read again into one twice the size.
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

std::string find_on_path(std::string_view name, bool system_only) {
  if (name.empty() || name.find('/') != std::string_view::npos) return "";
  const char* path = system_only ? nullptr : std::getenv("PATH");
  std::string_view rest = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!rest.empty()) {
    const std::size_t colon = std::min(rest.find(':'), rest.size());
    const std::string_view dir = rest.substr(0, colon);
    if (!dir.empty() && dir.front() == '/') {
      std::string candidate(dir);
      candidate += '/';
      candidate += name;
      if (is_executable_file(candidate)) return candidate;
    }
    // After the last folder colon equals rest.size(), and the clamp keeps remove_prefix within the
    // text.
    rest.remove_prefix(std::min(colon + 1, rest.size()));
  }
  return "";
}

}  // namespace hopsuite
