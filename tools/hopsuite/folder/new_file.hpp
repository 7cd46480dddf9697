// Writing a result into a file the user names: only ever a new file.
#pragma once

#include <string>
#include <string_view>

namespace hopsuite {

// Throws Trouble when `path` exists (or is a dangling link) or its folder
// does not: checked before any work is done.
void check_new_file(const std::string& path);

// Writes `bytes` to a new file atomically: a temporary name in the same
// folder, then a link to `path`, which fails rather than replace a file that
// appeared meanwhile. Nothing partial is left behind. Throws Trouble.
void write_new_file(const std::string& path, std::string_view bytes);

}  // namespace hopsuite
