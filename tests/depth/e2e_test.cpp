// depthcheck end to end through its executable.
#include <string>
#include <vector>

#include "support/e2e.hpp"

namespace hop::test {
namespace {

const std::string kDepth = "depthcheck";

Case yes(const std::string& input) { return answer(kDepth, input, "1\n"); }
Case no(const std::string& input) { return answer(kDepth, input, "-1\n"); }

TEST(Depthcheck, WritesWhetherAPathFromVertex1ReachesKHops) {
  expect_cases({
      yes("3 2 2  1 2 5  2 3 7"),                   // weights ignored; hopsweep writes 7
      yes("4 4 2  1 2 1  2 4 10  1 3 2  3 4 3"),
      yes("3 2 1  1 2 1  2 3 1"),
      no("3 2 3  1 2 1  2 3 1"),
      yes("4 3 3  2 3 1  3 4 1  1 2 1"),            // the order of the triples does not matter
      no("4 2 1  2 3 1  3 4 1"),                    // depths count from vertex 1 only
      no("3 0 1"),
      no("3 -1 1"),
      no("3 -2147483648 1 x"),                      // negative m reads no triple
      yes("4 4 3  1 2 1  1 3 1  3 2 1  2 4 1"),     // the longer of two routes
      yes("5 5 4  1 2 1  2 3 1  3 4 1  4 5 1  1 5 1"),
      yes("2 2 1  1 2 1  1 2 1"),                   // parallel edges
      yes("2 1 1  1 2 -2147483648"),
      yes("2 1 1  1 2 2147483647"),
  });
}

TEST(Depthcheck, HopCountAtAndBeyondItsLimits) {
  const std::string path = "  1 2 1  2 3 1  3 4 1";  // depth 3 from vertex 1
  std::vector<Case> cases;
  for (const std::string k : {"-2147483648", "-1", "0", "1", "3"}) cases.push_back(yes("4 3 " + k + path));
  for (const std::string k : {"4", "5", "2147483647"}) cases.push_back(no("4 3 " + k + path));
  // k <= 0 holds whatever the edges, cycles at vertex 1 included.
  for (const std::string input : {"1 0 0", "1 0 -5", "2 1 0  1 1 1", "3 2 -2147483648  1 2 1  2 1 1", "3 1 0  2 3 1"}) {
    cases.push_back(yes(input));
  }
  expect_cases(cases);
}

TEST(Depthcheck, VerticesOnOrBehindACycleAreNotExpanded) {
  expect_cases({
      no("3 3 2  1 2 1  2 3 1  3 2 1"),             // 1-2-3 exists; hopsweep writes 1
      no("4 4 3  1 2 1  2 3 1  3 2 1  3 4 1"),
      yes("3 3 1  1 2 1  2 3 1  3 2 1"),            // vertex 2 still gets depth 1
      yes("4 3 2  1 2 1  2 3 1  3 3 1"),            // vertex 3 (self-loop) gets depth 2
      no("4 3 3  1 2 1  2 3 1  3 3 1"),
      no("3 2 1  1 2 1  2 1 1"),                    // vertex 1 on a cycle
      no("2 1 1  1 1 1"),                           // vertex 1 on a self-loop
      no("4 4 2  1 2 1  2 3 1  4 4 1  4 2 1"),      // vertex 2 is behind the self-loop at 4
      yes("5 4 2  1 2 1  2 3 1  4 5 1  5 4 1"),     // a cycle elsewhere
  });
}

TEST(Depthcheck, LayoutDoesNotMatterAndNothingAfterTheLastTripleIsRead) {
  expect_cases({
      yes("3 2 2 1 2 5 2 3 7"),
      yes("3\n2\n2\n1\n2\n5\n2\n3\n7\n9 9 junk"),
      yes("\t 3 2 2\r\n1 2 5\r\n2 3 7 x"),
  });
  RunOptions open;
  open.keep_stdin_open = true;
  open.timeout_seconds = 10;
  const auto r = run_process(program_path(kDepth), {}, "3 2 2  1 2 5  2 3 7\n", open);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1\n");
}

TEST(Depthcheck, Failures) {
  const std::string length = "cannot create std::vector larger than max_size()";
  expect_cases({
      // A negative n fails before any triple is read, whatever k is.
      fails(kDepth, "-1 0 0", length),
      fails(kDepth, "-3 2 0 x", length),
      fails(kDepth, "-3 2 -5 x", length),
      fails(kDepth, "-2147483648 -1 2147483647", length),
      // n = 0 leaves no vertex 1: after the (absent) triples are read.
      fails(kDepth, "0 0 0", "n = 0"),
      fails(kDepth, "0 -3 -5 x", "n = 0"),
      fails(kDepth, "0 1 0  1 1 1", "triple 1: tail 1 is not a vertex number from 1 to n = 0"),
      fails(kDepth, "3 1 1  1 4 1", "triple 1: head 4 is not a vertex number from 1 to n = 3"),
      fails(kDepth, "3 2 0  1 2 1  0 2 1", "triple 2: tail 0"),
      fails(kDepth, "3 1 0  -2147483648 2 1", "tail -2147483648"),
      fails(kDepth, "3 1 0  2 2147483647 1", "head 2147483647"),
      fails(kDepth, "3 2 1  1 4 1  x", "head 4"),     // checked when read
      fails(kDepth, "2 2147483647 1  1 2 1", "input ends early"),
      fails(kDepth, "3 2 2  1 2 1  2 3", "number 9 (weight of triple 2) is missing"),
      fails(kDepth, "3 2 2  1 2 1  2 3 1.0", "is not a decimal integer"),
      fails(kDepth, "3 2 2  1 2 1  2 3 2147483648", "outside the 32-bit signed range"),  // dropped, still read
  });
}

}  // namespace
}  // namespace hop::test
