// A Polygon-style package: problem.xml names the tests of its testset
// "tests" by two path patterns, their samples and groups, the limits and
// the solutions with their tags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hopsuite/package/package.hpp"

namespace hopsuite::package {

// Reads the package at `root`. A listed test whose file is missing goes to
// Package::errors and is left out; a malformed problem.xml, a path pattern
// hopsuite does not take or a path that leaves the package throws Trouble.
Package read_polygon(const std::string& root);

// A test's path from a path pattern: one %d, %Nd or %0Nd (N from 1 to 9)
// and any number of %%. None for any other pattern; never handed to printf.
std::optional<std::string> format_path_pattern(std::string_view pattern, std::int64_t number);

}  // namespace hopsuite::package
