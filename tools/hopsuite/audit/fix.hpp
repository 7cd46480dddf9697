// audit --fix: small tests, shaped like the folder, that kill the separable
// variants a folder lets survive, added under new names and never over a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hopsuite/audit/audit.hpp"
#include "hopsuite/input/problem.hpp"
#include "hopsuite/input/small_bounds.hpp"

namespace hopsuite::audit {

// The shape of the tests --fix makes: what the folder's tests and the bounds allow.
SmallBounds shape_of(const Report& report, const Bounds& bounds);

// A small acyclic test within `shape` on which `target` differs from the
// reference, every held reference agrees and the input is valid under
// `bounds`; in memory, then shrunk. None when the budget runs out.
std::optional<Problem> find_killer(std::string_view target, const SmallBounds& shape, const Bounds& bounds,
                                   Compare compare, std::uint64_t seed, std::uint64_t budget);

// The names of the next new test: the folder's own style, width and
// extension, the first number after its tests whose two names are both free.
struct NewNames {
  std::string input, answer;
};
NewNames next_names(const Folder& folder, const std::vector<std::string>& taken);

struct FixResult {
  std::vector<Added> added;
  std::vector<std::string> not_found;  // survivors no test was found for
};

// Finds, confirms with `confirm` (the real executables) and writes a test for
// every separable survivor of `report`. Throws Trouble when a write fails.
FixResult fix(const Report& report, const Folder& folder, const Options& options, const Runner& confirm);

}  // namespace hopsuite::audit
