// Writing a result into a file the user names: only ever a new file, checked
// before any work and written with write_new_file (owned_folder.hpp).
#pragma once

#include <string>

namespace hopsuite::folder {

// Throws Trouble when `path` exists (or is a dangling link) or its folder
// does not: checked before any work is done.
void check_new_file(const std::string& path);

// The folder of `path` ("." when it names none) and the name in it.
std::string folder_of(const std::string& path);
std::string name_in_folder(const std::string& path);

}  // namespace hopsuite::folder
