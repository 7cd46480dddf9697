// The heap and sweep programs against each other and a walk enumeration on generated graphs.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "support/graphs.hpp"
#include "solvers/solvers.hpp"

namespace hop::test {
namespace {

using namespace hop::solvers;

// Smallest total weight over all walks from vertex 1 with exactly k hops, by
// enumerating every walk.
std::optional<std::int64_t> brute_force_total(const TestGraph& g) {
  std::optional<std::int64_t> best;
  // The lambda takes itself as self because a lambda has no name it could call inside its own
  // body. Nothing is pruned on a partial sum: weights can be negative, so a dear prefix may still
  // end as the cheapest walk. The sum is 64-bit, so adding a few extreme 32-bit weights can't
  // overflow.
  auto walk = [&](auto&& self, std::int32_t at, std::int32_t hops, std::int64_t sum) -> void {
    if (hops == g.k) {
      if (!best || sum < *best) best = sum;
      return;
    }
    for (const Triple& e : g.edges) {
      if (e.u == at) self(self, e.v, hops + 1, sum + e.w);
    }
  };
  walk(walk, 1, 0, 0);
  // Still empty when no walk of exactly k hops leaves vertex 1, which is different from a best
  // total of 0 or below.
  return best;
}

GraphShape any_graph() {
  GraphShape s;
  s.max_n = 7;
  s.max_m = 14;
  s.max_k = 7;
  s.min_w = -10;
  s.max_w = 30;
  return s;
}

RC_GTEST_PROP(HeapAndSweep, AgreeOnEveryInputInsideTheDataModel, ()) {
  GraphShape shape = any_graph();
  shape.acyclic = *rc::gen::arbitrary<bool>();
  // Weights at and around INF behave as absent edges in both.
  if (*rc::gen::inRange(0, 4) == 0) {
    shape.min_w = INF - 3;
    shape.max_w = INF + 3;
  }
  const TestGraph g = *gen_graph(shape);
  const std::string input = to_input(g);
  RC_ASSERT(run_entry(hopheap, input) == run_entry(hopsweep, input));
}

RC_GTEST_PROP(HeapAndSweep, BareProgramsWriteTheSameDigitsWithoutLineEnd, ()) {
  const TestGraph g = *gen_graph(any_graph());
  const std::string input = to_input(g);
  const std::string heap = run_entry(hopheap, input);
  const std::string sweep = run_entry(hopsweep, input);
  // Two bytes is the least a digit and its line end can take, and it keeps the size() - 1 below
  // from wrapping round.
  RC_ASSERT(heap.size() >= 2u && heap.back() == '\n');
  RC_ASSERT(run_entry(hopheap_bare, input) == heap.substr(0, heap.size() - 1));
  RC_ASSERT(run_entry(hopsweep_bare, input) == sweep.substr(0, sweep.size() - 1));
}

RC_GTEST_PROP(HeapAndSweep, TotalIsTheSmallestSumOverAllWalks, ()) {
  GraphShape shape = any_graph();
  shape.max_n = 5;
  shape.max_m = 9;
  shape.max_k = 4;
  if (*rc::gen::inRange(0, 4) == 0) {
    shape.min_w = std::numeric_limits<std::int32_t>::min();
    shape.max_w = std::numeric_limits<std::int32_t>::max() - 1;
  }
  const TestGraph g = *gen_graph(shape);
  const auto best = brute_force_total(g);
  // The expected text is -1 as soon as k >= n, even if the enumeration did find a walk through a
  // cycle. For n = 3 and k = 3 the value in best is ignored.
  const std::string want = (g.k >= g.n || !best) ? "-1" : std::to_string(*best);
  RC_ASSERT(run_entry(hopheap_total, to_input(g)) == want);
}

}  // namespace
}  // namespace hop::test
