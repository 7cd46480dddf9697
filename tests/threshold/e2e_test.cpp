// The six gatescan programs end to end through their executables.
#include <string>
#include <vector>

#include "support/e2e.hpp"

namespace hop::test {
namespace {

const std::vector<std::string> kGatescans = names_of({solvers::Family::threshold});

// allsources and blankfill run the same scan, so every case holds for both.
std::vector<Case> all_sources(const std::string& input, const std::string& out) {
  return {answer("gatescan-allsources", input, out), answer("gatescan-blankfill", input, out)};
}

TEST(Gatescan, CappedWritesTheSmallestWeightLeavingVertex1) {
  const std::string p = "gatescan-capped";
  expect_cases({
      answer(p, "3 2 2  1 2 5  2 3 7", "5"),              // exact answer 7
      answer(p, "4 3 2  1 2 1  1 3 6  3 4 6", "1"),       // exact answer 6
      answer(p, "2 1 5  1 2 3", "3"),                     // no path has 5 edges
      answer(p, "2 1 1  1 2 4", "4"),                     // a weight equal to T is usable
      answer(p, "3 3 1  1 2 4  1 3 4  2 3 4", "4"),       // one distinct weight, one probe
      answer(p, "2 1 1  1 2 -5", "-5"),                   // negative weights are candidates
      answer(p, "3 2 1  1 2 5  2 3 1", "5"),              // the cap stops vertex 2, answer unchanged
      answer(p, "3 3 1  2 3 1  1 3 9  1 2 6", "6"),       // parallel lists, order of the triples
      answer(p, "3 2 0  1 2 5  2 3 7", "-1"),
      answer(p, "3 2 -1  1 2 5  2 3 7", "-1"),
      answer(p, "3 1 1  2 3 1", "-1"),                    // vertex 1 has no outgoing edge
      // Vertex 1 on a cycle, on a self-loop, or behind a cycle: not in the order.
      answer(p, "2 2 1  2 1 3  1 2 8", "-1"),             // exact answer 8
      answer(p, "2 2 1  1 1 2  1 2 5", "-1"),
      answer(p, "3 4 1  2 3 1  3 2 1  3 1 4  1 2 6", "-1"),
      // A cycle elsewhere does not matter.
      answer(p, "4 3 1  1 2 7  3 4 1  4 3 1", "7"),
  });
}

TEST(Gatescan, FewestWritesTheSmallestWeightOfAllEdges) {
  const std::string p = "gatescan-fewest";
  expect_cases({
      answer(p, "3 2 1  1 2 9  2 3 4", "4"),              // exact answer 9
      answer(p, "4 2 1  1 2 8  3 4 2", "2"),              // an edge no path from 1 reaches
      answer(p, "3 2 0  1 2 5  2 3 7", "5"),
      answer(p, "3 2 0  2 3 7  1 2 5", "5"),
      answer(p, "3 2 -1  1 2 5  2 3 7", "-1"),
      answer(p, "2 2 1  2 1 3  1 2 8", "3"),              // vertex 1 on a cycle, never scanned
      answer(p, "2 2 1  1 1 2  1 2 5", "2"),              // self-loop at vertex 1
      answer(p, "3 2 9  1 2 5  2 3 7", "5"),              // k far beyond any path
  });
}

TEST(Gatescan, AllSourcesAndBlankfillFindLongPathsFromAnyVertex) {
  std::vector<Case> cases;
  add(cases, all_sources("3 2 1  1 2 9  2 3 4", "4"));           // exact answer 9
  add(cases, all_sources("4 3 2  2 3 1  3 4 1  1 2 9", "1"));    // path 2-3-4 avoids vertex 1
  add(cases, all_sources("3 2 2  1 2 5  2 3 7", "7"));           // the exact answer
  add(cases, all_sources("3 2 0  1 2 3  2 3 1", "1"));           // k <= 1: any usable edge
  add(cases, all_sources("3 2 -7  1 2 3  2 3 1", "1"));
  add(cases, all_sources("3 2 3  1 2 1  2 3 1", "-1"));          // no path has 3 edges
  add(cases, all_sources("2 2 1  2 1 3  1 2 8", "-1"));          // nothing is in the order
  // Vertex 3 (self-loop) is left out of the order: its entry is still written
  // from vertex 2 and seen by the early exit, but its self-loop is never used.
  add(cases, all_sources("3 3 2  1 2 1  2 3 5  3 3 1", "5"));
  add(cases, all_sources("3 3 3  1 2 1  2 3 5  3 3 1", "-1"));   // the walk 1-2-3-3 has bottleneck 5
  expect_cases(cases);
}

TEST(Gatescan, ShortfallNeedsOneHopFewerFromVertex1) {
  const std::string p = "gatescan-shortfall";
  expect_cases({
      answer(p, "3 2 2  1 2 5  2 3 7", "5"),              // exact answer 7
      answer(p, "3 2 3  1 2 1  2 3 1", "1"),              // exact answer -1
      answer(p, "3 2 4  1 2 1  2 3 1", "-1"),
      answer(p, "3 2 0  1 2 3  2 3 1", "3"),              // the only edge leaving vertex 1
      answer(p, "4 3 2  1 2 5  3 4 1  4 2 1", "5"),       // exact answer -1
      answer(p, "3 1 1  2 3 1", "-1"),                    // paths start at vertex 1 only
      answer(p, "2 2 1  2 1 3  1 2 8", "-1"),             // vertex 1 on a cycle
      // k - 1 does not wrap: k <= 1 needs just one edge leaving vertex 1.
      answer(p, "3 2 -2147483648  1 2 3  2 3 1", "3"),
      answer(p, "3 2 -2147483647  1 2 3  2 3 1", "3"),
      answer(p, "2 1 -2147483648  1 1 3", "-1"),          // vertex 1 has a self-loop
      // Vertex 3 is out of the order but its written entry meets the exit.
      answer(p, "3 3 3  1 2 1  2 3 5  3 3 1", "5"),
  });
}

TEST(Gatescan, IndexorderFollowsIncreasingVertexNumbers) {
  const std::string p = "gatescan-indexorder";
  expect_cases({
      answer(p, "4 3 3  1 3 1  3 2 1  2 4 1", "-1"),      // vertex 2 scanned before 3 reaches it
      answer(p, "3 2 2  1 3 1  3 2 1", "1"),              // a backward write is seen by the exit
      answer(p, "3 2 2  1 2 5  2 3 7", "7"),
      answer(p, "2 2 1  2 1 3  1 2 8", "8"),              // cycles are scanned all the same
      answer(p, "2 2 1  1 1 2  1 2 5", "2"),              // the self-loop raises vertex 1 to 1
      answer(p, "2 2 2  1 1 2  1 2 5", "5"),              // ... but only once per probe
      answer(p, "2 3 2  1 1 2  1 1 2  1 2 5", "2"),       // two self-loops raise it twice
      answer(p, "2 3 3  1 1 2  1 1 2  1 2 5", "5"),
      answer(p, "3 2 0  1 2 3  2 3 1", "3"),
      answer(p, "3 2 -1  1 2 3  2 3 1", "3"),
      answer(p, "3 1 0  2 3 1", "-1"),                    // nothing leaves vertex 1
      answer(p, "3 3 3  1 2 1  2 3 5  3 3 1", "5"),       // walk 1-2-3-3
      answer(p, "4 4 2  1 2 1  2 4 10  1 3 2  3 4 3", "3"),
  });
}

TEST(Gatescan, HopCountAtAndBeyondItsLimits) {
  // Vertices in the order 1, 2, 3, 4; distinct weights 2, 5, 7, 9; the
  // longest path has 3 edges.
  const std::string graph = "1 2 5  2 3 7  3 4 2  1 3 9";
  const std::vector<std::string> ks = {"-2147483648", "-1", "0", "1", "2", "3", "4", "5", "2147483647"};
  struct Row {
    std::vector<std::string> programs;
    std::vector<std::string> want;  // one per k
  };
  const std::vector<Row> rows = {
      {{"gatescan-capped"}, {"-1", "-1", "-1", "5", "5", "5", "5", "5", "5"}},
      {{"gatescan-fewest"}, {"-1", "-1", "2", "2", "2", "2", "2", "2", "2"}},
      {{"gatescan-allsources", "gatescan-blankfill"}, {"2", "2", "2", "2", "7", "7", "-1", "-1", "-1"}},
      {{"gatescan-shortfall"}, {"5", "5", "5", "5", "5", "7", "7", "-1", "-1"}},
      {{"gatescan-indexorder"}, {"5", "5", "5", "5", "7", "7", "-1", "-1", "-1"}},
  };
  std::vector<Case> cases;
  for (const Row& row : rows) {
    for (const std::string& program : row.programs) {
      for (std::size_t i = 0; i < ks.size(); ++i) {
        cases.push_back(answer(program, "4 4 " + ks[i] + "  " + graph, row.want[i]));
      }
    }
  }
  expect_cases(cases);
}

TEST(Gatescan, WeightsAcrossTheWhole32BitRange) {
  std::vector<Case> cases;
  for (const std::string& p : kGatescans) {
    cases.push_back(answer(p, "2 2 1  1 2 2147483647  1 2 -2147483648", "-2147483648"));
    cases.push_back(answer(p, "2 2 1  1 2 2147483647  1 2 1073741823", "1073741823"));
    cases.push_back(answer(p, "2 1 1  1 2 2147483647", "2147483647"));
  }
  // Many distinct weights: the bisection lands on the smallest accepted one.
  std::string many = "2 40 1";
  for (int w = 40; w >= 1; --w) many += "  1 2 " + std::to_string(w * 1000 - 7);
  for (const std::string& p : kGatescans) cases.push_back(answer(p, many, "993"));
  expect_cases(cases);
}

TEST(Gatescan, NoEdgesAnswerMinus1WithoutAProbe) {
  std::vector<Case> cases;
  for (const std::string& p : kGatescans) {
    for (const std::string header : {"0 0 0", "0 0 -2147483648", "0 0 2147483647", "1 0 0", "1 0 -1",
                                     "5 0 3", "5 0 2147483647", "5 0 -2147483648"}) {
      cases.push_back(answer(p, header, "-1"));
    }
  }
  expect_cases(cases);
}

TEST(Gatescan, LayoutDoesNotMatterAndNothingAfterTheLastTripleIsRead) {
  std::vector<Case> cases;
  for (const std::string input : {"3 2 2 1 2 5 2 3 7", "3\n2\n2\n1\n2\n5\n2\n3\n7", "3 2 2\r\n1 2 5\r\n2 3 7 9 9",
                                  "3 2 2 1 2 5 2 3 7 junk", "+3 +2 +2 +01 002 005 2 3 7"}) {
    cases.push_back(answer("gatescan-capped", input, "5"));
    cases.push_back(answer("gatescan-fewest", input, "5"));
    add(cases, all_sources(input, "7"));
    cases.push_back(answer("gatescan-shortfall", input, "5"));
    cases.push_back(answer("gatescan-indexorder", input, "7"));
  }
  expect_cases(cases);

  RunOptions open;
  open.keep_stdin_open = true;
  open.timeout_seconds = 10;
  for (const std::string& p : kGatescans) {
    const auto r = run_process(program_path(p), {}, "3 2 2  1 2 5  2 3 7\n", open);
    EXPECT_EQ(r.status, 0) << p;
    EXPECT_FALSE(r.out.empty()) << p;
  }
}

TEST(Gatescan, NegativeSizesFailBeforeAnyTripleIsRead) {
  const std::string length = "cannot create std::vector larger than max_size()";
  std::vector<Case> cases;
  for (const std::string& p : kGatescans) {
    cases.push_back(fails(p, "2 -1 1", length));
    cases.push_back(fails(p, "2 -1 1 x", length));
    cases.push_back(fails(p, "2 -2147483648 0 x", length));
    cases.push_back(fails(p, "-3 2 0 x y z", length));
    cases.push_back(fails(p, "-3 0 5", length));
    cases.push_back(fails(p, "-3 -1 -5", length));
    cases.push_back(fails(p, "-2147483648 1 -2147483648 1 1 1", length));
  }
  expect_cases(cases);
}

TEST(Gatescan, OpenCasesFailCleanly) {
  std::vector<Case> cases;
  for (const std::string& p : kGatescans) {
    cases.push_back(fails(p, "3 1 1  1 4 5", "triple 1: head 4 is not a vertex number from 1 to n = 3"));
    cases.push_back(fails(p, "3 1 0  0 2 5", "tail 0"));
    cases.push_back(fails(p, "3 2 1  1 2 5  -2147483648 3 1", "triple 2: tail -2147483648"));
    cases.push_back(fails(p, "3 1 1  2147483647 2 5", "tail 2147483647"));
    cases.push_back(fails(p, "3 2 -1  1 2 5  3 -1 1", "head -1"));
    cases.push_back(fails(p, "3 2 1  1 4 5  x", "head 4"));  // checked when read
    cases.push_back(fails(p, "0 1 0  1 1 1", "n = 0"));      // no vertex 1 for the start entry
    cases.push_back(fails(p, "2 2147483647 1  1 2 3", "input ends early"));
    cases.push_back(fails(p, "3 2 2  1 2 5  2 3", "number 9 (weight of triple 2) is missing"));
    cases.push_back(fails(p, "3 2 2  1 2 5  2 x 7", "number 8 (head of triple 2) at byte 16 is not a decimal integer"));
    cases.push_back(fails(p, "3 2 2  1 2 5  2 3 2147483648", "outside the 32-bit signed range"));
  }
  expect_cases(cases);
}

}  // namespace
}  // namespace hop::test
