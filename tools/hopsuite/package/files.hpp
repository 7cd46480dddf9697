// What every reader of a setter's folder does with a file the same way:
// join a path, refuse a path or a link that leaves the folder, make sure a
// test can be read before anything runs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace hopsuite::package {

std::string join_path(const std::string& dir, const std::string& name);

// Opens and closes the file; throws Trouble when it cannot be read.
void must_be_readable(const std::string& path);

// False for a link whose target lies outside `folder` (a canonical path):
// such a link is never followed.
bool stays_inside(const std::filesystem::directory_entry& entry, const std::filesystem::path& folder);

// A path read from a package may name a file of the package only: not
// empty, not absolute, no ".." part.
bool inside_package(std::string_view relative);

}  // namespace hopsuite::package
