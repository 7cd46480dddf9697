// Where the executables are. Running them goes through run_supervised
// (outcome.hpp); no shell ever sees a file or program name.
#pragma once

#include <string>

namespace hopsuite {

// The folder that holds the running hopsuite executable.
std::string own_folder();

bool is_executable_file(const std::string& path);

}  // namespace hopsuite
