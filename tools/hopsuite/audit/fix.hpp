// audit --fix: small tests, shaped like the folder, that kill the separable
// variants a folder lets survive, added under new names and never over a file
// (package/write.hpp writes them).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hopsuite/audit/audit.hpp"
#include "hopsuite/package/naming.hpp"
#include "hopsuite/input/problem.hpp"
#include "hopsuite/input/small_bounds.hpp"

namespace hopsuite::audit {

// The shape of the tests --fix makes: what the folder's tests and the bounds allow.
input::SmallBounds shape_of(const Report& report, const input::Bounds& bounds);

// A small acyclic test within `shape` on which `target` differs from the
// reference, every held reference agrees and the input is valid under
// `bounds`; in memory, then shrunk. None when the budget runs out.
std::optional<input::Problem> find_killer(std::string_view target, const input::SmallBounds& shape, const input::Bounds& bounds,
                                   Compare compare, std::uint64_t seed, std::uint64_t budget);

struct FixResult {
  std::vector<package::Added> added;
  std::vector<std::string> not_found;  // survivors no test was found for
  std::vector<std::string> removed;    // leftovers of an interrupted run, removed first
  std::vector<std::string> leftover_notes;  // files named like leftovers but not provably ours, left alone
};

// Finds, confirms with `confirm` (the real executables) and writes a test for
// every separable survivor of `report`, in the folder's layout: beside the
// tests of a flat folder; in a package's data/secret, or its group `group`
// ("group1" or "secret/group1") within that group's bounds. Throws Trouble
// when a write fails, or when the group is unknown or must be named.
FixResult fix(const Report& report, const package::Package& folder, const Options& options, const Runner& confirm,
              const std::string& group = "");

// Audits only the tests `fixed` added and merges them into `report` (in the
// folder's order), judged again with the rest; records what was added and
// what was not found.
void merge_added(Report& report, const package::Package& folder, const FixResult& fixed, const Options& options,
                 const Runner& runner);

}  // namespace hopsuite::audit
