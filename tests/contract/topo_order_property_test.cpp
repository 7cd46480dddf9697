// The production topological order against its definition: which vertices it
// holds (the model in order_paths.hpp) and, separately, the first-in
// first-out rule that fixes their sequence.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "support/graphs.hpp"
#include "hop/topo_order.hpp"
#include "support/order_paths.hpp"

namespace hop::test {
namespace {

struct Lists {
  std::vector<std::vector<std::int32_t>> heads;  // per vertex, in input order
  std::vector<std::int32_t> counts;
};

Lists lists_of(const TestGraph& g) {
  Lists l{std::vector<std::vector<std::int32_t>>(static_cast<std::size_t>(g.n)),
          std::vector<std::int32_t>(static_cast<std::size_t>(g.n), 0)};
  for (const Triple& e : g.edges) {
    l.heads[static_cast<std::size_t>(e.u - 1)].push_back(e.v - 1);
    ++l.counts[static_cast<std::size_t>(e.v - 1)];
  }
  return l;
}

std::vector<std::int32_t> production_order(const TestGraph& g) {
  Lists l = lists_of(g);
  const auto order = topological_order(g.n, l.counts, [&](std::int32_t u, auto&& visit) {
    for (const std::int32_t v : l.heads[static_cast<std::size_t>(u)]) visit(v);
  });
  return {order.begin(), order.end()};
}

rc::Gen<TestGraph> any_graph() { return gen_graph({.max_n = 8, .max_m = 14}); }

RC_GTEST_PROP(TopologicalOrderProperty, HoldsExactlyTheVerticesNoCycleReaches, ()) {
  const TestGraph g = *any_graph();
  const auto order = production_order(g);
  std::vector<bool> in(static_cast<std::size_t>(g.n), false);
  for (const std::int32_t v : order) {
    RC_ASSERT(v >= 0 && v < g.n);
    RC_ASSERT(!in[static_cast<std::size_t>(v)]);  // at most once
    in[static_cast<std::size_t>(v)] = true;
  }
  RC_ASSERT(in == in_topological_order(g));
}

// A vertex joins the queue when its last in-edge is taken: sources first, by
// number; every other vertex when the last of its tails leaves the queue, at
// the place of its last edge in that tail's list. First in, first out: the
// order is sorted by that moment.
RC_GTEST_PROP(TopologicalOrderProperty, FollowsTheFirstInFirstOutRule, ()) {
  const TestGraph g = *any_graph();
  const auto order = production_order(g);
  const Lists l = lists_of(g);
  std::vector<int> position(static_cast<std::size_t>(g.n), -1);
  for (std::size_t i = 0; i < order.size(); ++i) position[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
  std::vector<std::tuple<int, int, int>> joined;  // (tail's position, place in its list, vertex)
  for (const std::int32_t v : order) {
    std::tuple<int, int, int> when{-1, v, v};
    for (std::int32_t u = 0; u < g.n; ++u) {
      const auto& heads = l.heads[static_cast<std::size_t>(u)];
      for (std::size_t j = 0; j < heads.size(); ++j) {
        if (heads[j] != v) continue;
        RC_ASSERT(position[static_cast<std::size_t>(u)] >= 0);  // every tail precedes it
        RC_ASSERT(position[static_cast<std::size_t>(u)] < position[static_cast<std::size_t>(v)]);
        when = std::max(when, std::tuple<int, int, int>{position[static_cast<std::size_t>(u)], static_cast<int>(j), v});
      }
    }
    joined.push_back(when);
  }
  RC_ASSERT(std::is_sorted(joined.begin(), joined.end()));
}

}  // namespace
}  // namespace hop::test
