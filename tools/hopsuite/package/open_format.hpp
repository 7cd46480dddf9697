// A package in the open problem package format: problem.yaml, tests in
// data/sample and data/secret (a folder of tests per group, each with the
// validator arguments of its nearest test_group.yaml or testdata.yaml), and
// submissions/<expected verdict>/.
#pragma once

#include <string>

#include "hopsuite/package/package.hpp"

namespace hopsuite::package {

// Reads the package at `root`. `under` ("data", "data/secret",
// "data/secret/group1", ...) keeps the tests below that folder only; the
// test files' paths are relative to `root` all the same. Faults of the
// package go to Package::errors; a package that cannot be read at all
// (no data folder, malformed YAML, an unreadable test) throws Trouble.
Package read_open_package(const std::string& root, const std::string& under = "data");

}  // namespace hopsuite::package
