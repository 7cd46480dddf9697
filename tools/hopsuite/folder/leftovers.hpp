// Temporary files an interrupted hopsuite left behind: every new file is
// written under ".NAME.hopsuite-PID-N" first, and a run killed at the wrong
// moment leaves that name. Recognised by its form and by its process being
// gone, so a live run's files are never touched.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hopsuite {

// A temporary name of ours whose process no longer runs.
bool is_stale_leftover(std::string_view name);

// Removes the stale leftovers of `dir` and returns their names. Throws
// Trouble when one cannot be removed.
std::vector<std::string> remove_stale_leftovers(const std::string& dir);

}  // namespace hopsuite
