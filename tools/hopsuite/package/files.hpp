// What every reader of a setter's folder does with a file the same way:
// join a path, refuse a path or a link that leaves the folder, make sure a
// test can be read before anything runs.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace hopsuite::package {

std::string join_path(const std::string& dir, const std::string& name);

// The names in a folder, sorted; throws Trouble when it cannot be listed.
std::vector<std::string> names_in(const std::string& dir);

// Opens and closes the file; throws Trouble when it cannot be read.
void must_be_readable(const std::string& path);

// False for a link whose target lies outside `folder` (a canonical path):
// such a link is never followed.
bool stays_inside(const std::filesystem::directory_entry& entry, const std::filesystem::path& folder);

// A path read from a package may name a file of the package only: not
// empty, not absolute, no ".." part.
bool inside_package(std::string_view relative);

// What a path of a package is once every link on the way is followed:
// `outside` when it resolves outside `root` (a canonical path), so that
// nothing is read or written through it. A link to nothing is missing.
enum class Entry { missing, file, folder, other, outside };
Entry entry_at(const std::string& path, const std::filesystem::path& root);
// "missing", "a file", "a folder, not a file", "not a regular file", "a
// link that leaves the package": what follows "PATH is".
std::string_view entry_words(Entry e);

// A package's own settings (problem.yaml, test_group.yaml, problem.xml) are
// small: a larger file is refused before it is read or parsed.
inline constexpr std::size_t kMostSettingsBytes = std::size_t{1} << 20;
// problem.xml lists every test, one short line each.
inline constexpr std::size_t kMostProblemXmlBytes = std::size_t{16} << 20;

// The bytes of a settings file of the package at `root` (canonical): a
// regular file that resolves inside it, opened without blocking, of at
// most `most` bytes. Throws Trouble naming `path` otherwise.
std::string read_settings(const std::string& path, const std::filesystem::path& root, std::size_t most);

// Past this many, a package's faults end with one line counting the rest.
inline constexpr std::size_t kMostFaultsShown = 50;
void summarize_faults(std::vector<std::string>& faults);

}  // namespace hopsuite::package
