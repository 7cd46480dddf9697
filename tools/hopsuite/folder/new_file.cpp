// Writing a result into a file the user names, never over an existing one.
#include "hopsuite/folder/new_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hopsuite/core/trouble.hpp"

namespace hopsuite::folder {

// Splits a path at its last slash and checks that a new file could be made there. The check
// creates and reserves nothing, so the later write must still refuse an existing file.
std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/a" the slash is at 0, and substr would give an empty folder.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_in_folder(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void check_new_file(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    throw Trouble(path + " already exists; a new file is never written over another, name a new one");
  }
  // ENOENT also comes from a missing folder, so the folder is checked next.
  if (errno != ENOENT) throw Trouble("cannot use " + path + ": " + std::strerror(errno));
  const std::string folder = folder_of(path);
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    throw Trouble("cannot write " + path + ": no folder " + folder);
  }
  if (access(folder.c_str(), W_OK) != 0) {
    throw Trouble("cannot write " + path + ": " + std::strerror(errno));
  }
}

}  // namespace hopsuite::folder
