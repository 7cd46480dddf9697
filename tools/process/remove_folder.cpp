/*
 * Deletes a folder tree in up to two attempts: when a plain remove_all fails, the directories get
 * their owner permissions back and it is tried once more, with that outcome ignored.
 */
#include "process/remove_folder.hpp"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace hop::process {

void remove_folder(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::remove_all(dir, ec) != static_cast<std::uintmax_t>(-1) && !ec) return;
  chmod(dir.c_str(), 0700);
  for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    // Must precede the increment, which opens this directory to descend; chmod follows links, so
    // links are skipped.
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
  }
  fs::remove_all(dir, ec);
}

}  // namespace hop::process
