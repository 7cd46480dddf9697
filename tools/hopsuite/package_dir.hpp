// Writing a folder of tests (01.in, 01.ans, ..., expectations.txt) without
// ever overwriting or removing files that hopsuite did not write itself.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace hopsuite {

// The first line of every expectations file; marks a folder as hopsuite's.
inline constexpr const char* kExpectationsMarker = "# hopsuite killset";
inline constexpr const char* kExpectationsName = "expectations.txt";

// Writes `files` (name, bytes) into `dir`, creating it (and its parents)
// when missing. An existing folder must be empty or an earlier kill set
// (its expectations file starts with the marker and it holds nothing but
// NN.in, NN.ans and that file), whose tests are then replaced as a whole.
// Any other folder is refused unless `force`, and then only the named files
// are written and nothing else is touched. Throws Trouble.
void write_test_folder(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& files,
                       bool force);

}  // namespace hopsuite
