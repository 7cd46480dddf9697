// Finding the tests: a setter's folder, or input files named one by one.
// Reads nothing but the folder's listing; every name rule is in naming.hpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hopsuite/package/package.hpp"

namespace hopsuite::package {

// The layout a folder is read in: told, or found (auto_).
enum class LayoutChoice { auto_, flat, package, polygon };
// "auto", "flat", "package", "polygon"; none for any other name.
std::optional<LayoutChoice> layout_choice_named(std::string_view name);

// Lists the tests of `dir`.
// - flat: NAME.in with NAME.ans (or NAME.out), and NN with NN.a; every other
//   file is ignored.
// - package (package/open_format.hpp): `dir` holds data/, or is its data
//   folder, data/sample, data/secret or a group folder below them; then the
//   package is the folder holding data/ and only the tests under `dir` count.
// - polygon (package/polygon.hpp): `dir` holds problem.xml.
// - auto_: problem.xml makes it polygon; problem.yaml, a data folder or being
//   inside one makes it a package; anything else is flat.
// Package::path is the folder the test files' paths are relative to (the
// package folder for a package). Throws Trouble when it cannot read the
// tests, when a test's file cannot be opened, or for a layout told that the
// folder does not have.
Package discover(const std::string& dir, LayoutChoice layout);
Package discover(const std::string& dir);  // auto_

// The inputs of hopsuite run, in the order given; each is named by its path
// ("<stdin>" for "-", which may appear once). Throws Trouble for an input
// that cannot be read, before anything runs.
Package listed_inputs(const std::vector<std::string>& paths);

// A folder's tests as inputs of hopsuite run: every input by its path, no
// answer files; the layout and groups stay.
Package as_listed(Package folder);

// Where a test's input is read from: its path, or empty for standard input.
std::string input_path(const Package& folder, const TestFiles& t);
std::string answer_path(const Package& folder, const TestFiles& t);

}  // namespace hopsuite::package
