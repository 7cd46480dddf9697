// Random testing of one program against hopheap, in memory: small random
// valid inputs until the two differ, then the input shrunk.
#pragma once

#include <cstdint>
#include <string>

#include "problem.hpp"
#include "rng.hpp"
#include "shrink.hpp"
#include "suite.hpp"

namespace hopsuite {

struct HuntOptions {
  std::uint64_t seed = 1;
  std::int32_t max_n = 8;
  std::int32_t max_m = 16;
  std::int32_t min_weight = 1;
  std::int32_t max_weight = 9;
  bool unit = false;  // every weight 1
};

// Draws a random acyclic problem with 1 to max_n vertices, vertex numbers
// shuffled against the hidden order, 0 <= k <= n.
void random_problem(Rng& rng, const HuntOptions& o, Problem& p, std::vector<std::int32_t>& order);

class Hunt {
 public:
  Hunt(const Judge& judge, const HuntOptions& options);

  // One more random test; true when the program differed on it.
  bool step();
  std::uint64_t tests() const { return tests_; }
  const Problem& last() const { return problem_; }

  // Whether the program still differs on `p` (and the outcomes, when asked).
  bool differs(const Problem& p, Outcome* reference = nullptr, Outcome* got = nullptr);
  // The smallest input found from `p`, on which the program still differs.
  Problem shrunk(const Problem& p);

 private:
  const Judge& judge_;
  HuntOptions options_;
  Rng rng_;
  Problem problem_;
  std::vector<std::int32_t> order_;
  std::string text_;
  std::uint64_t tests_ = 0;
};

}  // namespace hopsuite
