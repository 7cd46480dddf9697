// cheapfirst end to end through its executable, and the length of its
// longest walks counted in memory.
#include <cstdint>
#include <string>
#include <vector>

#include "hop/reader.hpp"
#include "solvers/walk/walk.hpp"
#include "support/e2e.hpp"

namespace hop::test {
namespace {

const std::string kLength = "cannot create std::vector larger than max_size()";

Case walk(const std::string& input, const std::string& out) { return answer("cheapfirst", input, out); }

TEST(CheapFirst, FollowsTheCheapestOutEdgeForExactlyKSteps) {
  const std::string greedy = "4 4 2  1 2 1  2 4 10  1 3 2  3 4 3";
  const std::string dead_end = "3 3 2  1 2 1  1 3 2  3 2 5";
  expect_cases({
      walk("3 2 2\n1 2 5\n2 3 7\n", "7"),
      // The cheap first step leads to a worse path than the exact answer.
      walk(greedy, "10"),
      answer("hopsweep", greedy, "3\n"),
      // A dead end ends the walk with -1 even though a 2-hop path exists.
      walk(dead_end, "-1"),
      answer("hopsweep", dead_end, "5\n"),
      walk("3 2 5  1 2 1  2 3 2", "-1"),  // the path runs out before k steps
      walk("3 2 2  1 2 9  2 3 2", "9"),   // the running maximum never falls
      walk("2 2 1  1 2 9  1 2 4", "4"),
      walk("2 2 1  1 2 4  1 2 9", "4"),
      walk("3 0 1", "-1"),
      walk("3 -1 1", "-1"),
      walk("3 1 1  2 3 1", "-1"),
      walk("2 1 1  1 2 -5", "0"),
      walk("3 2 2  1 2 -2147483648  2 3 -1", "0"),
      // Signed order: the most negative weight is the cheapest.
      walk("3 3 2  1 2 0  1 3 -2147483648  3 2 7", "7"),
      walk("5 4 4  1 2 3  2 3 1  3 4 4  4 5 2", "4"),
  });
}

TEST(CheapFirst, TiesGoToTheSmallerHeadInEitherInputOrder) {
  expect_cases({
      walk("4 3 2  1 3 5  1 2 5  2 4 1", "5"),
      walk("4 3 2  1 2 5  1 3 5  2 4 1", "5"),
      walk("4 3 2  1 2 5  1 3 5  3 4 1", "-1"),
      walk("4 3 2  1 3 5  1 2 5  3 4 1", "-1"),
      answer("hopsweep", "4 3 2  1 2 5  1 3 5  3 4 1", "5\n"),
      // Weight decides before head, and the head order is numeric.
      walk("12 3 2  1 2 6  1 10 5  10 11 1", "5"),
      walk("12 4 2  1 10 5  1 9 5  9 12 7  10 12 1", "7"),
      // Equal weight and head: either copy leads to the same place.
      walk("3 3 2  1 2 5  1 2 5  2 3 1", "5"),
  });
}

TEST(CheapFirst, NoGuardAndNoSentinel) {
  expect_cases({
      walk("2 2 5  1 2 3  2 1 4", "4"),  // k > n on a cycle
      answer("hopsweep", "2 2 5  1 2 3  2 1 4", "-1\n"),
      walk("2 1 3  1 1 4", "4"),  // a self-loop keeps the walk at vertex 1
      walk("3 2 2  1 2 5  2 1 3", "5"),
      walk("2 1 1  1 2 1073741823", "1073741823"),
      answer("hopsweep", "2 1 1  1 2 1073741823", "-1\n"),
      walk("2 1 1  1 2 2147483647", "2147483647"),
      walk("1 0 0", "0"),
      walk("1 0 1", "-1"),
      walk("3 2 0  1 2 5  2 3 7", "0"),
      walk("3 2 -1  1 2 5  2 3 7", "0"),
      walk("3 0 -2147483648", "0"),
  });
}

// A cycle through all n vertices: 1 -> 2 -> ... -> n -> `back`, the weight
// of i -> i + 1 being i and that of the closing edge `closing`.
std::string ring(std::int32_t n, std::int32_t back, std::int32_t closing, std::int32_t k) {
  std::string s = std::to_string(n) + " " + std::to_string(n) + " " + std::to_string(k) + "\n";
  for (std::int32_t v = 1; v < n; ++v) {
    s += std::to_string(v) + " " + std::to_string(v + 1) + " " + std::to_string(v) + "\n";
  }
  return s + std::to_string(n) + " " + std::to_string(back) + " " + std::to_string(closing) + "\n";
}

// The walk repeats within n steps, so the answer after 2^31 - 1 steps is the
// one after n: the heaviest edge and the dead end may both come at step n
// exactly, and never later.
TEST(CheapFirst, LongestWalkTheHeaderAllows) {
  expect_cases({
      walk("3 3 2147483647  1 2 3  2 1 6  1 3 9", "6"),
      walk("2 4 2147483647  2 2 2  2 1 2  2 1 0  1 1 1", "1"),  // a self-loop at vertex 1
      // The closing edge, taken at step n, is the heaviest.
      walk("3 3 2147483647  1 2 1  2 3 2  3 1 9", "9"),
      walk("3 3 3  1 2 1  2 3 2  3 1 9", "9"),
      walk("3 3 2  1 2 1  2 3 2  3 1 9", "2"),
      walk(ring(1000, 500, 5000, 2147483647), "5000"),
      walk(ring(1000, 500, 5000, 999), "999"),
      walk(ring(1000, 500, 5000, 1000), "5000"),
      // Vertex n has no out-edge: the walk runs into it at step n.
      walk("3 2 2147483647  1 2 1  2 3 2", "-1"),
      walk("3 2 3  1 2 1  2 3 2", "-1"),
      walk("3 2 2  1 2 1  2 3 2", "2"),
  });
}

// Counted in memory, not timed: however large k is, the walk takes at most
// n steps, and the answer is that of the full walk.
TEST(CheapFirst, LongWalksTakeAtMostNSteps) {
  struct Row {
    std::string input;
    std::int32_t n;
    std::int32_t answer;
  };
  const std::vector<Row> rows = {
      {"2 4 2147483647  2 2 2  2 1 2  2 1 0  1 1 1", 2, 1},
      {ring(1000, 1, 5000, 2147483647), 1000, 5000},
      {ring(1000, 1000, 7, 2147483647), 1000, 999},  // a self-loop at the end of the path
      {ring(50000, 20000, 5000, 2000000000), 50000, 49999},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input.substr(0, 40));
    Reader in(row.input);
    std::int64_t steps = 0;
    EXPECT_EQ(solvers::walk::cheapest_walk(in, [&](std::uint32_t) { ++steps; }), row.answer);
    EXPECT_LE(steps, row.n);
    EXPECT_GE(steps, 1);
  }
}

TEST(CheapFirst, FailuresAndOpenCases) {
  const std::string bad = "is not a vertex number from 1 to n = 3";
  expect_cases({
      // Negative n fails before any triple is read, whatever k is.
      fails("cheapfirst", "-1 0 0", kLength),
      fails("cheapfirst", "-3 1 5 x", kLength),
      fails("cheapfirst", "-2147483648 0 -2147483648", kLength),
      // n = 0 has no vertex 1 to walk from; with k <= 0 there is nothing to walk.
      fails("cheapfirst", "0 0 1", "n = 0"),
      fails("cheapfirst", "0 -4 2147483647", "n = 0"),
      walk("0 0 0", "0"),
      walk("0 0 -3", "0"),
      fails("cheapfirst", "0 1 0  1 1 1", "triple 1: tail 1 is not a vertex number from 1 to n = 0"),
      // Vertex numbers outside 1..n fail as the triple is read, even on an
      // edge the walk would never take or with k <= 0.
      fails("cheapfirst", "3 1 1  1 4 5", "triple 1: head 4 " + bad),
      fails("cheapfirst", "3 2 1  1 2 5  3 9 1", "triple 2: head 9 " + bad),
      fails("cheapfirst", "3 2 0  1 2 5  0 2 1", "triple 2: tail 0 " + bad),
      fails("cheapfirst", "3 1 1  -2147483648 2 5", "tail -2147483648"),
      fails("cheapfirst", "3 1 1  2 2147483647 5", "head 2147483647"),
  });
}

TEST(CheapFirst, ListsTooLargeForMemoryFailCleanly) {
  // Out-lists for 2^31 - 1 vertices, with the address space capped so the
  // outcome does not depend on the machine.
  for (const std::string input : {"2147483647 0 1", "2147483647 1 0  1 1 1"}) {
    SCOPED_TRACE(input);
    const std::string script = "ulimit -v 1048576 && exec " + program_path("cheapfirst");
    expect_run(run_process("/bin/sh", {"-c", script}, input), fails("cheapfirst", input, "cannot allocate memory"));
  }
}

TEST(CheapFirst, InputIsReadExactlyAsFarAsNeeded) {
  expect_cases({
      walk("3\n2\n2\n1\n2\n5\n2\n3\n7 x", "7"),
      walk("2 -1 1 nonsense", "-1"),
      fails("cheapfirst", "3 2 2  1 2 5  2 3", "number 9 (weight of triple 2) is missing"),
      fails("cheapfirst", "3 2 2  1 2 5  2 x 7", "number 8 (head of triple 2) at byte 16 is not a decimal integer"),
      fails("cheapfirst", "3 2 2  1 2 5  2 3 -2147483649", "outside the 32-bit signed range"),
      // The characters either side of the digits, in the middle of the input.
      fails("cheapfirst", "3 2 2  1 2 5:  2 3 7", "number 6 (weight of triple 1) at byte 11 is not a decimal integer"),
      fails("cheapfirst", "3 2 2  1 2 /5  2 3 7", "number 6 (weight of triple 1) at byte 11 is not a decimal integer"),
  });
}

// The lists are grouped in place by the tails' binary digits, eleven at a
// time. The two last vertices share every digit but the lowest; with more
// than a few dozen edges between them they must still end in their own lists.
TEST(CheapFirst, TheLastTwoVerticesKeepTheirOwnLists) {
  for (const std::int32_t n : {4096, 1 << 20}) {
    SCOPED_TRACE(n);
    const std::string a = std::to_string(n - 1), b = std::to_string(n);
    // 1 -> a (1) -> b (5) -> 1 (2): taking one of b's edges at a would go
    // back to 1 at once, for 2.
    std::string edges = "1 " + a + " 1\n";
    for (int i = 0; i < 20; ++i) {
      edges += a + " " + b + " " + std::to_string(5 + i) + "\n";
      edges += b + " 1 " + std::to_string(2 + i) + "\n";
    }
    const std::string header = std::to_string(n) + " 41 ";
    expect_cases({
        walk(header + "3\n" + edges, "5"),
        walk(header + "2147483647\n" + edges, "5"),
    });
  }
}

}  // namespace
}  // namespace hop::test
