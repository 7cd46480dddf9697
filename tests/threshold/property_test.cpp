// The gatescan programs against models of what each probe accepts, on generated graphs.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "support/graphs.hpp"
#include "support/order_paths.hpp"
#include "solvers/solvers.hpp"

namespace hop::test {
namespace {

using namespace hop::solvers;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Each property case checks a few graphs, so each property sees some hundreds.
constexpr int kGraphsPerCase = 3;

// Every size is equally likely; by default small sizes come first and most
// graphs would have one or two vertices.
rc::Gen<TestGraph> uniform(rc::Gen<TestGraph> gen) { return rc::gen::resize(100, std::move(gen)); }

// Any graph inside the data model: cycles and self-loops, hop counts on both
// sides of 0 and now and then at the 32-bit limits, weights with many ties or
// across the whole range.
rc::Gen<TestGraph> gen_any() {
  return uniform(rc::gen::exec([] {
    GraphShape shape;
    shape.max_n = 7;
    shape.max_m = 14;
    shape.min_k = -3;
    shape.max_k = 8;
    shape.acyclic = *rc::gen::inRange(0, 3) == 0;
    if (*rc::gen::inRange(0, 5) == 0) {
      shape.min_w = kMin;
      shape.max_w = kMax - 1;  // the generator adds 1 to the bound
    }
    TestGraph g = *gen_graph(shape);
    if (*rc::gen::inRange(0, 8) == 0) g.k = *rc::gen::element(kMin, kMin + 1, kMax - 1, kMax);
    return g;
  }));
}

// Edges only from lower to higher numbers, k >= 1, weights 0 to INF - 1.
rc::Gen<TestGraph> gen_climbing() {
  return uniform(rc::gen::exec([] {
    TestGraph g;
    g.n = *rc::gen::inRange(1, 9);
    g.k = *rc::gen::inRange(1, 10);
    const int m = g.n < 2 ? 0 : *rc::gen::inRange(0, 17);
    const bool ties = *rc::gen::arbitrary<bool>();
    for (int i = 0; i < m; ++i) {
      const std::int32_t u = *rc::gen::inRange(1, g.n);
      const std::int32_t v = *rc::gen::inRange(u + 1, g.n + 1);
      const std::int32_t w = ties ? *rc::gen::element(0, 1, 2, 3, INF - 2, INF - 1)
                                  : *rc::gen::inRange<std::int32_t>(0, INF);
      g.edges.push_back({u, v, w});
    }
    return g;
  }));
}

std::string smallest_weight_leaving_vertex_1(const TestGraph& g) {
  bool any = false;
  std::int32_t best = kMax;
  for (const Triple& e : g.edges) {
    if (e.u != 1) continue;
    any = true;
    best = std::min(best, e.w);
  }
  return any ? std::to_string(best) : "-1";
}

RC_GTEST_PROP(Gatescan, BlankfillAndAllSourcesAgreeOnEveryInput, ()) {
  for (int i = 0; i < kGraphsPerCase; ++i) {
    const std::string input = to_input(*gen_any());
    RC_ASSERT(run_entry(gatescan_blankfill, input) == run_entry(gatescan_allsources, input));
  }
}

// Index order is then a topological order, and the index-order scan finds
// the exact answer.
RC_GTEST_PROP(Gatescan, IndexorderIsExactWhenEdgesClimb, ()) {
  for (int i = 0; i < kGraphsPerCase; ++i) {
    const std::string input = to_input(*gen_climbing());
    RC_ASSERT(run_entry(gatescan_indexorder, input) + "\n" == run_entry(hopsweep, input));
  }
}

RC_GTEST_PROP(Gatescan, CappedIsTheSmallestWeightLeavingVertex1InTheOrder, ()) {
  for (int i = 0; i < kGraphsPerCase; ++i) {
    const TestGraph g = *gen_any();
    const bool start_in_order = in_topological_order(g)[0];
    const std::string want = g.k >= 1 && start_in_order ? smallest_weight_leaving_vertex_1(g) : "-1";
    RC_ASSERT(run_entry(gatescan_capped, to_input(g)) == want);
  }
}

RC_GTEST_PROP(Gatescan, FewestIsTheSmallestWeightOfAllEdges, ()) {
  for (int i = 0; i < kGraphsPerCase; ++i) {
    const TestGraph g = *gen_any();
    const std::string want = g.k >= 0 ? first_accepted(g, [](std::int32_t) { return true; }) : "-1";
    RC_ASSERT(run_entry(gatescan_fewest, to_input(g)) == want);
  }
}

// The first threshold with a path of at least max(k, 1) usable edges that
// leave vertices of the order, from any vertex of the order.
RC_GTEST_PROP(Gatescan, AllSourcesFindsTheFirstThresholdWithALongEnoughPath, ()) {
  for (int i = 0; i < kGraphsPerCase; ++i) {
    const TestGraph g = *gen_any();
    const auto in_order = in_topological_order(g);
    const std::int64_t need = std::max<std::int64_t>(g.k, 1);
    const std::string want = first_accepted(g, [&](std::int32_t t) {
      for (std::int32_t s = 0; s < g.n; ++s) {
        if (in_order[static_cast<std::size_t>(s)] && longest_from(g, in_order, s, t) >= need) return true;
      }
      return false;
    });
    RC_ASSERT(run_entry(gatescan_allsources, to_input(g)) == want);
  }
}

// The same from vertex 1 alone, with at least max(k - 1, 1) edges.
RC_GTEST_PROP(Gatescan, ShortfallFindsTheFirstThresholdWithAPathOneHopShort, ()) {
  for (int i = 0; i < kGraphsPerCase; ++i) {
    const TestGraph g = *gen_any();
    const auto in_order = in_topological_order(g);
    const std::int64_t need = std::max<std::int64_t>(std::int64_t{g.k} - 1, 1);
    const std::string want = first_accepted(
        g, [&](std::int32_t t) { return in_order[0] && longest_from(g, in_order, 0, t) >= need; });
    RC_ASSERT(run_entry(gatescan_shortfall, to_input(g)) == want);
  }
}

RC_GTEST_PROP(Gatescan, IndexorderWithoutPositiveKTakesTheFirstEdgeLeavingVertex1, ()) {
  for (int i = 0; i < kGraphsPerCase; ++i) {
    TestGraph g = *gen_any();
    g.k = *rc::gen::element(kMin, -1, 0);
    RC_ASSERT(run_entry(gatescan_indexorder, to_input(g)) == smallest_weight_leaving_vertex_1(g));
  }
}

}  // namespace
}  // namespace hop::test
