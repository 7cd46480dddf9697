// The heap and sweep programs end to end through their executables.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "hop/reader.hpp"
#include "solvers/heap/search.hpp"
#include "support/e2e.hpp"

namespace hop::test {
namespace {

const std::string kTypical = "3 2 2\n1 2 5\n2 3 7\n";

// The same digits from both programs of a pair; the reference adds "\n".
std::vector<Case> both(const std::string& reference, const std::string& input,
                       const std::string& digits) {
  return {answer(reference, input, digits + "\n"), answer(reference + "-bare", input, digits)};
}

TEST(HeapAndSweep, AnswerTheExactHopBottleneck) {
  std::vector<Case> cases;
  for (const std::string program : {"hopheap", "hopsweep"}) {
    add(cases, both(program, kTypical, "7"));
    add(cases, both(program, "4 4 2  1 2 1  2 4 10  1 3 6  3 4 6", "6"));
    add(cases, both(program, "3 3 2  1 2 1  2 3 9  1 3 2", "9"));         // exactly k hops
    add(cases, both(program, "4 3 2  1 2 3  2 3 8  2 4 6", "6"));         // ends anywhere
    add(cases, both(program, "2 2 1  1 2 9  1 2 4", "4"));                // parallel edges
    add(cases, both(program, "2 2 1  1 2 4  1 2 9", "4"));
    add(cases, both(program, "3 1 1  2 3 1", "-1"));                      // starts at 1 only
    add(cases, both(program, "3 0 1", "-1"));
    add(cases, both(program, "3 2 0  1 2 5  2 3 7", "0"));
    add(cases, both(program, "1 0 0", "0"));
    add(cases, both(program, "2 1 1  1 2 -5", "0"));                     // start value 0
    add(cases, both(program, "2 1 1  1 2 1073741823", "-1"));             // INF is absent
    add(cases, both(program, "2 1 1  1 2 2147483647", "-1"));
    add(cases, both(program, "2 1 1  1 2 1073741822", "1073741822"));
    add(cases, both(program, "3 2 2  1 2 4  2 1 6", "6"));                // walks may revisit
    add(cases, both(program, "2 1 1  1 1 4", "4"));                       // self-loop
    add(cases, both(program, "3 2 3  1 2 5  2 3 7", "-1"));               // guard k = n
    add(cases, both(program, "3 2 2147483647  1 2 5  2 3 7", "-1"));
    add(cases, both(program, "1 0 1", "-1"));
    add(cases, both(program, "5 6 3  1 2 3  2 3 9  3 4 2  2 5 4  5 4 5  1 5 1", "5"));
  }
  expect_cases(cases);
}

TEST(HeapAndSweep, TotalAddsWeightsIn64Bits) {
  expect_cases({
      answer("hopheap-total", kTypical, "12"),
      answer("hopheap-total", "4 4 2  1 2 1  2 4 10  1 3 6  3 4 6", "11"),
      answer("hopheap-total", "3 2 2  1 2 4  2 1 6", "10"),
      answer("hopheap-total", "2 1 1  1 2 -5", "-5"),
      answer("hopheap-total", "2 1 1  1 2 1073741823", "1073741823"),
      answer("hopheap-total", "3 2 2  1 2 2000000000  2 3 2000000000", "4000000000"),
      answer("hopheap-total", "3 2 2  1 2 -2147483648  2 3 -2147483648", "-4294967296"),
      answer("hopheap-total", "3 2 2  1 2 -3  2 3 2", "-1"),
      // A state lowered after its expansion is expanded again.
      answer("hopheap-total", "5 5 3  1 2 0  1 3 3  2 4 -1  3 4 -10  4 5 1", "-6"),
      answer("hopheap", "5 5 3  1 2 0  1 3 3  2 4 -1  3 4 -10  4 5 1", "1\n"),
      answer("hopheap-total", "3 0 0", "0"),
      answer("hopheap-total", "3 2 3  1 2 5  2 3 7", "-1"),
      answer("hopheap-total", "3 0 1", "-1"),
  });
}

TEST(HeapAndSweep, LayoutDoesNotMatterAndNothingAfterTheLastTripleIsRead) {
  const std::vector<std::string> layouts = {
      "3 2 2 1 2 5 2 3 7", "3\n2\n2\n1\n2\n5\n2\n3\n7", "\t 3 2 2\r\n1 2 5\r\n2 3 7\r\n",
      "3 2 2 1 2 5 2 3 7 9 9", "3 2 2 1 2 5 2 3 7 junk", "3 2 2 1 2 5 2 3 7\n0x10 1e5 \x01",
      "+3 +2 +2 +01 002 005 2 3 7"};
  std::vector<Case> cases;
  for (const auto& input : layouts) {
    add(cases, both("hopheap", input, "7"));
    add(cases, both("hopsweep", input, "7"));
    cases.push_back(answer("hopheap-total", input, "12"));
  }
  cases.push_back(answer("hopheap", "2 1 1\n1 2 4\n9 9", "4\n"));
  cases.push_back(answer("hopheap", "2 -1 1 nonsense", "-1\n"));
  expect_cases(cases);
}

TEST(HeapAndSweep, AnswersWhileTheInputPipeStaysOpen) {
  RunOptions open;
  open.keep_stdin_open = true;
  open.timeout_seconds = 10;
  for (const std::string& program : names_of({solvers::Family::heap, solvers::Family::sweep})) {
    const auto r = run_process(program_path(program), {}, kTypical, open);
    EXPECT_EQ(r.status, 0) << program;
    EXPECT_FALSE(r.out.empty()) << program;
  }
}

TEST(HeapAndSweep, FailuresTheContractStates) {
  const std::string length = "cannot create std::vector larger than max_size()";
  std::vector<Case> cases;
  // Negative n fails before any triple is read, whatever k is.
  for (const std::string& program : names_of({solvers::Family::heap})) {
    cases.push_back(fails(program, "-3 1 0 x", length));
    cases.push_back(fails(program, "-3 1 -10 x", length));
    cases.push_back(fails(program, "3 2 -5  1 2 5  2 3 7", length));  // after the triples
    cases.push_back(fails(program, "3 2 -2147483648  1 2 5  2 3 7", length));
  }
  cases.push_back(answer("hopheap", "2 -1 1", "-1\n"));
  cases.push_back(answer("hopheap-total", "2 -5 0", "0"));
  for (const std::string& program : names_of({solvers::Family::sweep})) {
    cases.push_back(fails(program, "2 -1 1 x", length));                   // before any triple
    cases.push_back(fails(program, "-3 0 -5", length));                    // rows after the guard
    cases.push_back(fails(program, "-3 1 -5  1 2 3", length));
  }
  // Negative n with k >= n: the sweep's guard answers first.
  add(cases, both("hopsweep", "-3 0 0", "-1"));
  add(cases, both("hopsweep", "-3 1 -3  9 9 9", "-1"));
  expect_cases(cases);
}

TEST(HeapAndSweep, OpenCasesFailCleanly) {
  std::vector<Case> cases;
  for (const std::string& program : names_of({solvers::Family::heap})) {
    cases.push_back(fails(program, "3 0 -1", "k = -1"));
    // Out-of-range vertices fail even where the guard would answer.
    cases.push_back(fails(program, "3 1 1  1 4 5", "triple 1: head 4 is not a vertex number from 1 to n = 3"));
    cases.push_back(fails(program, "3 1 5  0 2 5", "tail 0"));
    cases.push_back(fails(program, "3 1 1  -2147483648 2 5", "tail -2147483648"));
    cases.push_back(fails(program, "3 1 1  2147483647 2 5", "tail 2147483647"));
    cases.push_back(fails(program, "0 1 0  1 1 1", "tail 1"));
  }
  for (const std::string& program : names_of({solvers::Family::sweep})) {
    cases.push_back(fails(program, "3 1 1  1 4 5", "head 4"));
    cases.push_back(fails(program, "3 2 1  1 2 5  -2147483648 3 1", "triple 2: tail -2147483648"));
    cases.push_back(fails(program, "0 0 -1", "n = 0"));
  }
  // Edges that are never used because the guard answers are harmless here.
  add(cases, both("hopsweep", "3 1 3  0 9 5", "-1"));
  expect_cases(cases);
}

TEST(HeapAndSweep, MalformedInputFailsWithPosition) {
  std::vector<Case> cases;
  for (const std::string program : {"hopheap", "hopheap-total", "hopsweep-bare"}) {
    cases.push_back(fails(program, "", "input ends early: number 1 (n) is missing"));
    cases.push_back(fails(program, "3 2 2  1 2 5  2 3", "number 9 (weight of triple 2) is missing"));
    cases.push_back(fails(program, "3 2 2  1 2 5  2 x 7", "number 8 (head of triple 2) at byte 16 is not a decimal integer"));
    cases.push_back(fails(program, "3 2 2  1 2 5  2 3 7.5", "is not a decimal integer"));
    cases.push_back(fails(program, "3 2 2  1 2 5  2 3 2147483648", "outside the 32-bit signed range"));
    cases.push_back(fails(program, "3 2 2  1 2 5  2 3 -", "not a decimal integer"));
  }
  expect_cases(cases);
}

TEST(HeapAndSweep, OutputAndInputFailuresAreNotSuccess) {
  for (const std::string program : {"hopheap", "hopsweep-bare"}) {
    SCOPED_TRACE(program);
    RunOptions full;
    full.stdout_path = "/dev/full";
    auto r = run_process(program_path(program), {}, kTypical, full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind(program + ": cannot write the answer", 0), 0u) << r.err;

    RunOptions closed;
    closed.close_stdout = true;
    r = run_process(program_path(program), {}, kTypical, closed);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write the answer"), std::string::npos) << r.err;

    RunOptions directory;
    directory.stdin_path = "/";
    r = run_process(program_path(program), {}, "", directory);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("cannot read standard input"), std::string::npos) << r.err;
  }
}

// A ladder of `layers` layers of two vertices after vertex 1, every layer
// joined to the next in full, all weights 1: 2^layers tied optimal walks.
std::string ladder(int layers) {
  std::string edges;
  int m = 0;
  const auto edge = [&](int u, int v) {
    edges += std::to_string(u) + " " + std::to_string(v) + " 1\n";
    ++m;
  };
  edge(1, 2);
  edge(1, 3);
  for (int layer = 1; layer < layers; ++layer) {
    const int a = 2 * layer, b = a + 1;  // this layer; the next is a + 2, b + 2
    for (const int u : {a, b}) {
      for (const int v : {a + 2, b + 2}) edge(u, v);
    }
  }
  return std::to_string(2 * layers + 1) + " " + std::to_string(m) + " " + std::to_string(layers) + "\n" + edges;
}

// A correct search lowers an entry only on a strictly smaller value and
// answers at once; one that also takes ties (<= for <) pushes every one of
// the 2^30 walks and cannot finish before the process deadline.
TEST(HeapAndSweep, TiedWalksDoNotMultiplyTheWork) {
  const std::string input = ladder(30);
  expect_cases({
      answer("hopheap", input, "1\n"),
      answer("hopheap-total", input, "30"),
      answer("hopsweep", input, "1\n"),
  });
}

// The heap search on the same ladder, counted in memory: all walks into a
// layer have the same value, so each state is lowered once and exactly one
// entry per state leaves the frontier, for either way of combining costs. A
// search that took ties would queue an entry per walk; the count stops it
// at the first entry too many instead of waiting for a deadline.
TEST(HeapAndSweep, TiedLadderTakesOneEntryPerState) {
  constexpr int kLayers = 30;
  const std::string input = ladder(kLayers);
  Reader in(input);
  const solvers::heap::HeapInput p = solvers::heap::read_heap_input(in);
  const std::size_t states = 1 + 2 * kLayers;  // vertex 1 at hop 0, two vertices a layer after
  struct TooMany {};
  std::size_t taken = 0;
  const auto count = [&](auto /*value*/, std::size_t /*hop*/, std::int32_t /*vertex*/) {
    if (++taken > states) throw TooMany{};
  };
  std::int64_t best = 0;
  EXPECT_NO_THROW(best = solvers::heap::search<solvers::heap::Bottleneck>(p, count).best);
  EXPECT_EQ(taken, states);
  EXPECT_EQ(best, 1);
  taken = 0;
  EXPECT_NO_THROW(best = solvers::heap::search<solvers::heap::Total>(p, count).best);
  EXPECT_EQ(taken, states);
  EXPECT_EQ(best, kLayers);
}

}  // namespace
}  // namespace hop::test
