// Reading inputs and writing results for the commands, with every failure
// turned into Trouble.
#pragma once

#include <string>
#include <string_view>

#include "hopsuite/core/trouble.hpp"

namespace hopsuite {

// The whole file, or standard input for "-". Throws Trouble.
std::string read_input(const std::string& path);
std::string display_name(const std::string& path);

// Standard output and standard error; a failed write throws Trouble.
void emit(std::string_view text);
void note(std::string_view text);
bool stderr_is_terminal();

}  // namespace hopsuite
