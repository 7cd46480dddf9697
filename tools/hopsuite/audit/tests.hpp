// Finding the tests: a setter's folder, or input files named one by one.
// Reads nothing but the folder's listing; every name rule is in naming.hpp.
#pragma once

#include <string>
#include <vector>

#include "hopsuite/audit/model.hpp"

namespace hopsuite::audit {

// Lists the tests of `dir`: NAME.in with NAME.ans (or NAME.out), and NN with
// NN.a; every other file is ignored. Throws Trouble when it cannot, or when
// a test's file cannot be opened.
Folder discover(const std::string& dir);

// The inputs of hopsuite run, in the order given; each is named by its path
// ("<stdin>" for "-", which may appear once). Throws Trouble for an input
// that cannot be read, before anything runs.
Folder listed_inputs(const std::vector<std::string>& paths);

// Where a test's input is read from: its path, or empty for standard input.
std::string input_path(const Folder& folder, const TestFiles& t);
std::string answer_path(const Folder& folder, const TestFiles& t);

}  // namespace hopsuite::audit
