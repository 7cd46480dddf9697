// The kill set's model: a pool of random small tests judged against hopheap,
// a greedy cover of the variants, shrinking, and the confirmation with the
// real executables. Its words are in render/stress_text.hpp.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hopsuite/input/problem.hpp"
#include "hopsuite/input/small_bounds.hpp"
#include "hopsuite/core/suite.hpp"

namespace hopsuite::stress {

using Mask = std::uint32_t;  // one bit per program, in registry order

Mask bit_of(std::string_view program);  // 0 for an unknown name
Mask variant_mask();

// One test and every program's outcome on it.
struct KillTest {
  input::Problem problem;
  std::string input;
  std::vector<Outcome> outcomes;  // registry order
  Mask token_kills = 0;           // variants whose value differs (or that fail)
  Mask exact_kills = 0;           // variants whose bytes differ (or that fail)
  Mask disagreeing = 0;           // reference solvers that do not write what they must
};

// Fills in the masks from the outcomes; a reference solver counts only on
// the tests it is held to (with unit weights and k >= 1, all of them).
void judge(KillTest& t);

// Every program in memory on `p`, judged.
KillTest evaluate(const input::Problem& p);

// Greedy cover: again and again the test that kills most variants still
// alive (the smaller on ties, the earlier on equal size), skipping tests on
// which a reference disagrees; each credited with the variants it took.
struct Cover {
  std::size_t test;
  Mask credited;
};
std::vector<Cover> greedy_cover(const std::vector<KillTest>& pool, Mask alive);

// Drops, last first, each test whose token kills the others already cover.
void drop_redundant(std::vector<KillTest>& tests);

// Every program runs on every candidate test, so a test has at most the
// smallest n any program's cost allows (cost_cap).
std::int32_t kill_max_n();

// The killset's tests: up to max_n vertices and 2 max_n edges, unit weights
// and k >= 1, so every reference solver is held to every test.
input::SmallBounds kill_bounds(std::int32_t max_n);

struct KillsetSettings {
  std::uint64_t seed = 1;
  std::int32_t pool = 4000;
  input::SmallBounds bounds = kill_bounds(6);
};

struct KillSet {
  std::vector<KillTest> tests;   // chosen, shrunk, none redundant
  std::vector<KillTest> faulty;  // the first pool tests on which a reference disagreed
  std::size_t fault_count = 0;   // all of them
};

// Pool, cover, shrink (each test while it kills what it was credited with),
// drop the redundant. Deterministic for the settings.
KillSet build_kill_set(const KillsetSettings& settings);

// Runs every program on every test through `run`; the outcomes it gives
// replace the in-memory ones, the tests are judged again, and every
// outcome that differs from the in-memory one is returned.
using RunProgram = std::function<Outcome(const Program&, const std::string& input)>;
struct Mismatch {
  std::size_t test;
  std::size_t program;  // registry index
  Outcome real;
  Outcome in_memory;
};
std::vector<Mismatch> confirm(std::vector<KillTest>& tests, const RunProgram& run);

// The kill set for `settings`, each test checked valid, then confirmed
// through `run`; `mismatches` where a run wrote other than in memory.
// Throws Trouble when no test kills any variant.
struct ConfirmedKillSet {
  KillSet set;
  std::vector<Mismatch> mismatches;
};
ConfirmedKillSet confirmed_kill_set(const KillsetSettings& settings, const RunProgram& run);

// The variants no test kills under a token check.
Mask token_survivors(const std::vector<KillTest>& tests);
// The reference solvers that disagree on some test.
Mask disagreeing(const std::vector<KillTest>& tests);

}  // namespace hopsuite::stress
