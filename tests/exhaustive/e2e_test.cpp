// subsettable and lexorders end to end through their executables.
#include <string>
#include <vector>

#include "support/e2e.hpp"

namespace hop::test {
namespace {

const std::string kLength = "cannot create std::vector larger than max_size()";
const std::string kTypical = "3 2 2\n1 2 5\n2 3 7\n";

// The same input through both exhaustive solvers, each with its own answer.
std::vector<Case> both(const std::string& input, const std::string& subset, const std::string& orders) {
  return {answer("subsettable", input, subset + "\n"), answer("lexorders", input, orders + "\n")};
}

// Runs `program` with its address space capped, so that a huge table fails
// to allocate whatever the machine has.
RunResult run_capped(const std::string& program, const std::string& input, int megabytes) {
  const std::string script =
      "ulimit -v " + std::to_string(megabytes * 1024) + " && exec " + program_path(program);
  return run_process("/bin/sh", {"-c", script}, input);
}

TEST(Exhaustive, AnswerOverSimplePaths) {
  std::vector<Case> cases;
  add(cases, both(kTypical, "7", "7"));
  add(cases, both("4 4 2  1 2 5  2 4 1  1 3 2  3 4 6", "5", "5"));
  // Exactly k hops: the shorter route 1->5->4 does not count.
  add(cases, both("5 6 3  1 2 3  2 3 9  3 4 2  2 5 4  5 4 5  1 5 1", "5", "5"));
  add(cases, both("4 3 2  1 2 3  2 3 8  2 4 6", "6", "6"));  // the path may end anywhere
  add(cases, both("3 1 1  2 3 1", "-1", "-1"));              // paths start at vertex 1
  add(cases, both("3 0 1", "-1", "-1"));
  add(cases, both("3 -1 1", "-1", "-1"));                    // negative m reads no triple
  add(cases, both("2 1 1  1 2 -5", "0", "0"));               // the value starts at 0
  add(cases, both("3 2 2  1 2 -5  2 3 -7", "0", "0"));
  add(cases, both("3 2 2  1 2 -2147483648  2 3 3", "3", "3"));
  for (const std::string order : {"1 2 9  1 2 4", "1 2 4  1 2 9"}) {
    add(cases, both("2 2 1  " + order, "4", "4"));
  }
  add(cases, both("3 4 2  1 2 6  2 3 8  1 2 2  2 3 7", "7", "7"));
  expect_cases(cases);
}

TEST(Exhaustive, NeverRevisitAVertexWhereWalkSolversDo) {
  std::vector<Case> cases;
  const std::string back_to_one = "3 2 2  1 2 5  2 1 3";
  add(cases, both(back_to_one, "-1", "-1"));
  cases.push_back(answer("hopsweep", back_to_one, "5\n"));
  const std::string self_loop = "3 2 2  1 1 1  1 2 2";
  add(cases, both(self_loop, "-1", "-1"));
  cases.push_back(answer("hopsweep", self_loop, "1\n"));
  const std::string detour = "4 4 3  1 2 1  2 1 1  2 3 10  3 4 10";
  add(cases, both(detour, "10", "10"));
  cases.push_back(answer("hopsweep", detour, "1\n"));
  // A cycle away from vertex 1 may still be entered once.
  add(cases, both("4 4 3  1 2 4  2 3 1  3 2 1  3 4 9", "9", "9"));
  add(cases, both("3 3 2  1 2 4  2 3 6  3 2 1", "6", "6"));
  expect_cases(cases);
}

TEST(Exhaustive, WeightsAtAndAboveInf) {
  std::vector<Case> cases;
  // The subset table never records INF or more; the found flag of lexorders
  // lets any weight be the answer.
  add(cases, both("2 1 1  1 2 1073741823", "-1", "1073741823"));
  add(cases, both("2 1 1  1 2 1073741824", "-1", "1073741824"));
  add(cases, both("2 1 1  1 2 2147483647", "-1", "2147483647"));
  add(cases, both("2 1 1  1 2 1073741822", "1073741822", "1073741822"));
  add(cases, both("3 3 1  1 2 2147483647  1 3 1073741823  1 3 1073741822", "1073741822", "1073741822"));
  add(cases, both("3 2 2  1 2 5  2 3 2147483647", "-1", "2147483647"));
  expect_cases(cases);
}

TEST(Exhaustive, HopCountGuardAndSmallHopCounts) {
  std::vector<Case> cases;
  // k >= n answers -1 after every triple is read.
  add(cases, both("3 2 3  1 2 5  2 3 7", "-1", "-1"));
  add(cases, both("3 2 2147483647  1 2 5  2 3 7", "-1", "-1"));
  add(cases, both("1 0 1", "-1", "-1"));
  add(cases, both("0 0 0", "-1", "-1"));
  // lexorders sizes nothing by n: a negative n meets the guard like any other.
  cases.push_back(answer("lexorders", "-1 0 -1", "-1\n"));
  cases.push_back(answer("lexorders", "-3 0 0", "-1\n"));
  cases.push_back(answer("lexorders", "-1 2 -1  5 5 5  -7 0 1", "-1\n"));
  // k = 0 gives 0 whatever the edges.
  add(cases, both("1 0 0", "0", "0"));
  add(cases, both("4 3 0  2 3 5  3 4 9  4 1 1", "0", "0"));
  add(cases, both("5 1 0  1 2 2147483647", "0", "0"));
  cases.push_back(answer("subsettable", "16 0 0", "0\n"));
  cases.push_back(answer("lexorders", "9 0 0", "0\n"));
  // A negative k below n: every set is too large for the subset table, while
  // every ordering is a candidate of 0 for lexorders.
  add(cases, both("3 0 -1", "-1", "0"));
  add(cases, both("3 2 -2147483648  1 2 5  2 3 7", "-1", "0"));
  add(cases, both("0 0 -1", "-1", "0"));
  cases.push_back(answer("lexorders", "-1 0 -2", "0\n"));
  cases.push_back(answer("lexorders", "-2147483648 0 -2147483647", "-1\n"));
  cases.push_back(answer("lexorders", "-2147483647 1 -2147483648  1 2 3", "0\n"));
  expect_cases(cases);
}

TEST(Exhaustive, SubsetTableSizeLimits) {
  std::vector<Case> cases;
  // 1 << 31 is a negative 32-bit row count; 32 and more have none at all.
  for (const std::string header : {"31 0 0", "31 0 30", "31 0 -1", "32 0 0", "32 0 31", "40 0 3",
                                   "1000000 0 0"}) {
    cases.push_back(fails("subsettable", header, kLength));
  }
  // The length error comes only after every triple has been read.
  cases.push_back(fails("subsettable", "31 2 0  1 2 5  2 3 7", kLength));
  cases.push_back(fails("subsettable", "31 2 0  1 2 5  2 3 x", "number 9 (weight of triple 2)"));
  cases.push_back(fails("subsettable", "40 1 0  1 2", "is missing"));
  for (const std::string header : {"31 0 31", "32 0 32", "40 0 40", "1000000 0 2147483647"}) {
    cases.push_back(answer("subsettable", header, "-1\n"));
  }
  // Negative n: the out-lists fail before any triple, whatever k is.
  for (const std::string input : {"-1 0 5", "-1 0 -5", "-3 0 0", "-3 1 0 x", "-2147483648 0 0"}) {
    cases.push_back(fails("subsettable", input, kLength));
  }
  expect_cases(cases);
}

TEST(Exhaustive, TablesTooLargeForMemoryFailCleanly) {
  // The last two need out-lists for 2^31 - 1 vertices before any triple.
  for (const std::string input : {"26 0 0", "28 0 5", "30 1 29  1 2 3", "2147483647 0 0",
                                  "2147483647 0 2147483647"}) {
    SCOPED_TRACE(input);
    expect_run(run_capped("subsettable", input, 1024), fails("subsettable", input, "cannot allocate memory"));
  }
  // An ordering array of 2^31 - 2 values.
  for (const std::string input : {"2147483647 0 0", "2147483647 1 -5  1 2 3"}) {
    SCOPED_TRACE(input);
    expect_run(run_capped("lexorders", input, 1024), fails("lexorders", input, "cannot allocate memory"));
  }
}

TEST(Exhaustive, OrderingsIgnoreEdgesOutsideTheVertexRange) {
  std::vector<Case> cases;
  cases.push_back(answer("lexorders", "2 2 1  1 2 3  1 7 1", "3\n"));
  cases.push_back(answer("lexorders", "2 1 1  1 7 1", "-1\n"));
  cases.push_back(answer("lexorders", "2 2 1  0 2 1  1 2 3", "3\n"));
  cases.push_back(answer("lexorders", "3 3 1  -2147483648 -2147483648 1  2147483647 1 1  1 2 4", "4\n"));
  cases.push_back(answer("lexorders", "3 2 2  1 2 5  2 3 7  junk", "7\n"));
  cases.push_back(answer("lexorders", "3 1 0  9 9 9", "0\n"));
  expect_cases(cases);
}

TEST(Exhaustive, SubsetTableRejectsVertexNumbersOutsideTheRange) {
  const std::string bad = "is not a vertex number from 1 to n = 3";
  expect_cases({
      fails("subsettable", "3 1 1  1 4 5", "triple 1: head 4 " + bad),
      fails("subsettable", "3 2 1  1 2 5  0 2 5", "triple 2: tail 0 " + bad),
      fails("subsettable", "3 1 1  -2147483648 2 5", "tail -2147483648"),
      fails("subsettable", "3 1 1  2 2147483647 5", "head 2147483647"),
      // Checked as the triple is read, before the guard could answer.
      fails("subsettable", "3 1 3  1 9 5", "head 9"),
      fails("subsettable", "0 1 -1  1 1 1", "tail 1 is not a vertex number from 1 to n = 0"),
  });
}

TEST(Exhaustive, MalformedInputFailsWithPosition) {
  std::vector<Case> cases;
  for (const std::string& program : names_of({solvers::Family::exhaustive})) {
    cases.push_back(fails(program, "", "input ends early: number 1 (n) is missing"));
    cases.push_back(fails(program, "3 2 2  1 2 5  2 3", "number 9 (weight of triple 2) is missing"));
    cases.push_back(fails(program, "3 2 5  1 2 5  2 x 7", "number 8 (head of triple 2) at byte 16 is not a decimal integer"));
    cases.push_back(fails(program, "3 2 2  1 2 5  2 3 2147483648", "outside the 32-bit signed range"));
    cases.push_back(answer(program, "3\n2\n2\n1\n2\n5\n2\n3\n7 0x10", "7\n"));
  }
  expect_cases(cases);
}

}  // namespace
}  // namespace hop::test
