// cheapfirst end to end through its executable.
#include <string>
#include <vector>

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

// 2^31 - 1 steps back and forth, a few seconds: the step count must neither
// overflow nor be cut short.
TEST(CheapFirst, LongestWalkTheHeaderAllows) {
  expect_cases({
      walk("3 3 2147483647  1 2 3  2 1 6  1 3 9", "6"),
  });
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
  });
}

}  // namespace
}  // namespace hop::test
