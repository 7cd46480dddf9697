// hopsuite dot end to end: the highlighted walk, no walk, invalid and
// unreadable inputs, and the walk checked against hopheap.
#include <gtest/gtest.h>

#include "hopsuite/render/best_walk.hpp"
#include "support/graphs.hpp"
#include "solvers/solvers.hpp"
#include "suite_util.hpp"

namespace hop::test {
namespace {

namespace input = hopsuite::input;

// The walk 1 -> 3 -> 4 has weights 6 and 6, while 1 -> 2 -> 4 has 1 and 10. A walk counts by its
// largest weight, so 6 beats 10 although the other walk starts with the lighter edge.
TEST(Dot, HighlightsAnOptimalWalk) {
  const RunResult r = hopsuite({"dot", source_path("examples/heavier-first.in")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("digraph hop {"), std::string::npos);
  EXPECT_NE(r.out.find("label=\"k = 2: bottleneck 6 along 1 -> 3 -> 4\""), std::string::npos) << r.out;
  const std::string path = "color=\"#d62728\", fontcolor=\"#d62728\", penwidth=2.5";
  // Both edges of the walk weigh 6, but the bottleneck mark goes on the first of them.
  EXPECT_NE(r.out.find("\"1\" -> \"3\" [label=\"6\\nhop 1 (bottleneck)\", " + path + "];"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"3\" -> \"4\" [label=\"6\\nhop 2\", " + path + "];"), std::string::npos);
  EXPECT_NE(r.out.find("\"1\" -> \"2\" [label=\"1\"];"), std::string::npos);
  EXPECT_NE(r.out.find("\"2\" -> \"4\" [label=\"10\"];"), std::string::npos);
  EXPECT_EQ(r.out.back(), '\n');
  EXPECT_EQ(r.out.substr(r.out.size() - 2), "}\n");
}

TEST(Dot, SaysSoWhenThereIsNoWalk) {
  const RunResult r = hopsuite({"dot"}, "3 1 2\n1 2 5\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("no walk of exactly 2 hops from vertex 1 (answer -1)"), std::string::npos);
  EXPECT_EQ(r.out.find("penwidth=2.5"), std::string::npos);
}

TEST(Dot, DrawsInvalidInputsWithWarningsAndRefusesUnreadableOnes) {
  // A cycle makes the input invalid but can still be drawn, so it becomes a warning in the output
  // and the status stays 0.
  const RunResult cyclic = hopsuite({"dot"}, "3 2 2\n1 2 5\n2 1 7\n");
  EXPECT_EQ(cyclic.status, 0);
  EXPECT_NE(cyclic.out.find("// warning: 2:1: directed cycle 1 -> 2 -> 1"), std::string::npos) << cyclic.out;
  EXPECT_NE(cyclic.out.find("bottleneck 7 along 1 -> 2 -> 1"), std::string::npos);

  // Nothing can be drawn here: a triple is missing, head 4 lies outside 1 to 3, there is no
  // vertex, or the text is no number.
  for (const std::string input : {"3 2 2\n1 2 5\n", "3 1 1\n1 4 5\n", "0 0 0\n", "x"}) {
    SCOPED_TRACE(input);
    const RunResult r = hopsuite({"dot"}, input);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("hopsuite: dot: <stdin>: cannot draw", 0), 0u) << r.err;
  }
  EXPECT_EQ(hopsuite({"dot", "/no/such/file"}).status, 2);
}

// The drawn walk is a real walk of k hops from vertex 1, and its bottleneck
// is hopheap's answer, on any graph within the vertex range, cycles included.
TEST(Dot, TheWalkMatchesHopheap) {
  rc::check([] {
    GraphShape shape;
    shape.acyclic = *rc::gen::arbitrary<bool>();
    const TestGraph g = *gen_graph(shape);
    // The problem is filled in directly, without check, which would refuse the cyclic graphs.
    hopsuite::input::Problem p;
    p.n = g.n;
    p.k = g.k;
    for (const Triple& e : g.edges) p.edges.push_back({e.u, e.v, e.w});
    const hopsuite::render::BestWalk walk = hopsuite::render::best_walk(p);
    const std::string want = run_entry(solvers::hopheap, to_input(g));
    RC_ASSERT(std::to_string(walk.bottleneck) + "\n" == want);
    if (walk.bottleneck < 0) return RC_ASSERT(walk.edges.empty());
    RC_ASSERT(walk.edges.size() == static_cast<std::size_t>(g.k));
    // value starts at 0, so with k = 0, when the loop does not run, the bottleneck has to be 0.
    std::int32_t at = 1, value = 0;
    for (const std::size_t i : walk.edges) {
      // Each edge must start where the one before ended, the first at vertex 1.
      RC_ASSERT(p.edges[i].u == at);
      at = p.edges[i].v;
      value = std::max(value, p.edges[i].w);
    }
    RC_ASSERT(value == walk.bottleneck);
  });
}

}  // namespace
}  // namespace hop::test
