// What hunt and killset print: their findings and the files they wrote,
// in words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hopsuite/audit/model.hpp"
#include "hopsuite/core/suite.hpp"
#include "hopsuite/input/problem.hpp"
#include "hopsuite/package/write.hpp"
#include "hopsuite/stress/hunt.hpp"
#include "hopsuite/stress/killset.hpp"

namespace hopsuite::render {

// hunt

// "n = 5, m = 7, k = 2"
std::string describe(const input::Problem& p);

// No difference within the tests run, and why a token comparison may never
// find one for `name`.
std::string nothing_found(const stress::Hunt& hunt, const Judge& judge, const std::string& name, const std::string& against);

// The difference found: where, the input shrunk to, both outcomes, and
// what the target had to write.
struct Difference {
  const input::Problem& original;
  const input::Problem& minimal;
  bool cut_short;  // the time ran out while shrinking
  const Outcome& reference;
  const Outcome& got;
};
std::string difference_text(const stress::Hunt& hunt, const Judge& judge, const std::string& name, const std::string& against,
                            const Difference& d);

// "1 234 tests in 2.0 s, 617 tests a second"
std::string speed(std::uint64_t tests, double seconds);

// A line for each leftover of an interrupted run cleared from a folder
// before --into adds to it.
std::string into_cleared(const package::Cleared& cleared);

// The test --into added to `folder`, killing `name`.
std::string into_added(const std::string& folder, const package::Added& a, const std::string& name);

// killset

// The expectations file beside the tests `names` of the seed's kill set.
std::string killset_expectations(const std::vector<std::string>& names, std::uint64_t seed);

// Where the executables wrote other than in memory, a line each.
std::string mismatch_text(const std::vector<stress::Mismatch>& found, const std::vector<std::string>& names);

// Survivors of a token check other than the twins only the line end tells
// apart; empty when there are none.
std::string unexpected_survivors(stress::Mask survivors);

// The whole report: reference faults, where the tests went and what changed
// there, the kill matrix with its verdicts (from the executables in `bin`)
// and what no test can change.
std::string killset_text(const stress::ConfirmedKillSet& confirmed, const package::WrittenTests& written,
                         const std::string& out, const std::string& bin);

}  // namespace hopsuite::render
