// Random testing of one program against hopheap (in memory, or the judged
// program as a process): small random valid inputs until the two differ,
// then the input shrunk.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "hopsuite/input/problem.hpp"
#include "hopsuite/input/rng.hpp"
#include "hopsuite/input/small_bounds.hpp"
#include "hopsuite/stress/shrink.hpp"
#include "hopsuite/core/suite.hpp"

namespace hopsuite::stress {

struct HuntOptions {
  std::uint64_t seed = 1;
  input::SmallBounds bounds;  // k goes up to n, and up to max_k
};

// How the judged program runs on one input. None: the run was cut short by
// the caller (its deadline came first) and says nothing about the program.
using RunJudged = std::function<std::optional<Outcome>(std::string_view input)>;

// Draws a random acyclic problem with max(min_n, min_k) to max_n vertices and
// up to max_m edges, vertex numbers shuffled against the hidden order,
// min_k <= k <= n.
void random_problem(input::Rng& rng, const input::SmallBounds& b, input::Problem& p, std::vector<std::int32_t>& order);

// The exhaustive solvers' steps grow faster than any power of n: an
// in-memory test is kept within the table's limit and about 2^25 steps of
// the method by capping n. Other programs: no cap.
struct CostCap {
  std::int32_t max_n;
  std::string_view growth;  // "2^n * n", ...
};
CostCap cost_cap(std::string_view program);

class Hunt {
 public:
  // The judge's program, one of the fifteen, in memory.
  Hunt(const Judge& judge, const HuntOptions& options);
  // The judged program run by `run` (a setter's solution as a process).
  Hunt(const Judge& judge, RunJudged run, const HuntOptions& options);

  // One more random test; true when the program differed on it.
  bool step();
  // Random tests until one differs (true; last() is it and tests() its
  // number), `max_tests` have been looked at, or `stop` says so; `tick` is
  // told the count as it grows. A program run by `run` (which must then be
  // thread-safe) runs on up to `workers` tests at once; the tests are drawn
  // in seed order and looked at in that order, so the difference reported
  // and the count are those of a single worker, whatever the timing.
  bool search(std::uint64_t max_tests, unsigned workers, const std::function<bool()>& stop,
              const std::function<void(std::uint64_t)>& tick);
  std::uint64_t tests() const { return tests_; }
  const input::Problem& last() const { return problem_; }

  // Whether the program still differs on `p` (and the outcomes, when asked).
  bool differs(const input::Problem& p, Outcome* reference = nullptr, Outcome* got = nullptr);
  // The same, but for the input that differed last the outcomes seen then,
  // without running it again (a process need not answer the same twice).
  bool recalled(const input::Problem& p, Outcome* reference, Outcome* got);
  // The smallest input found from `p`, on which the program still differs;
  // once `stop` says so, no further step is tried.
  input::Problem shrunk(const input::Problem& p, const std::function<bool()>& stop);

 private:
  // The next random problem of the seed's sequence.
  void draw(input::Problem& p);
  bool search_in_parallel(std::uint64_t max_tests, unsigned workers, const std::function<bool()>& stop,
                          const std::function<void(std::uint64_t)>& tick);
  // differs() for text_ run by run_; keeps the outcomes when they differ.
  bool differs_outside(const Outcome& r, Outcome* reference, Outcome* got);
  // Whether the outcome got differs from hopheap's on text_; keeps both when it does.
  bool differs_outside(const Outcome& r, const Outcome& g);

  const Judge& judge_;
  RunJudged run_;  // empty: the judge's program in memory
  HuntOptions options_;
  input::Rng rng_;
  input::Problem problem_;
  std::vector<std::int32_t> order_;
  std::deque<input::Problem> ahead_;  // drawn by a parallel search but not looked at: the next to draw
  std::string text_;
  std::uint64_t tests_ = 0;
  // The last input run by run_ that differed, and its outcomes.
  std::string seen_;
  Outcome seen_reference_, seen_got_;
};

// An outcome in a line: its output escaped, or what failed.
std::string shown_outcome(const Outcome& o);

// Runs the executables in `bin` of each program of `runs` (hopheap, and the
// program when it is one of the fifteen) on `input`, all before `deadline`;
// empty when they wrote exactly what the in-memory runs wrote, otherwise
// what went wrong, a line each.
using ExpectedRun = std::pair<const Program*, const Outcome*>;
std::string confirm_executables(const std::string& bin, const std::vector<ExpectedRun>& runs, const std::string& input,
                                std::chrono::steady_clock::time_point deadline);

}  // namespace hopsuite::stress
