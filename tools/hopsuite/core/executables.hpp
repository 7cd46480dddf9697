// Where the executables are. Running them goes through run_supervised
// (outcome.hpp); no shell ever sees a file or program name.
#pragma once

#include <string>
#include <string_view>

namespace hopsuite {

// The folder that holds the running hopsuite executable.
std::string own_folder();

bool is_executable_file(const std::string& path);

// The executable `name` in a folder of $PATH, as a shell finds it, or in
// the system folders alone (`system_only`, or with no PATH); empty when
// there is none. Only absolute folders count: an empty or relative entry
// would mean the current folder, and a setter's folder is no place to pick
// up programs from.
std::string find_on_path(std::string_view name, bool system_only = false);

}  // namespace hopsuite
