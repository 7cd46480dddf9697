// check with a problem's own bounds and its canonical layout: the
// executable's verdicts and reports, and the layout rule against the text
// that the workbench itself writes.
#include <gtest/gtest.h>
#include <rapidcheck.h>

#include "hopsuite/input/problem.hpp"
#include "suite_util.hpp"
#include "hopsuite/input/validate.hpp"

namespace hop::test {
namespace {

struct Case {
  std::vector<std::string> options;
  std::string input;
  std::vector<std::string> reports;  // "LINE:COL: message" in order; none: valid
};

void expect_check(const Case& c) {
  SCOPED_TRACE(::testing::PrintToString(c.options) + " on " + ::testing::PrintToString(c.input));
  std::vector<std::string> args = {"check"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const RunResult r = hopsuite(args, c.input);
  EXPECT_EQ(r.err, "");
  const auto lines = lines_of(r.out);
  if (c.reports.empty()) {
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0].rfind("<stdin>: valid (n = ", 0), 0u) << r.out;
    return;
  }
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(lines.size(), c.reports.size() + 1) << r.out;
  for (std::size_t i = 0; i < c.reports.size(); ++i) EXPECT_EQ(lines[i], "<stdin>:" + c.reports[i]);
  EXPECT_EQ(lines.back(), "<stdin>: invalid (" + std::to_string(c.reports.size()) +
                              (c.reports.size() == 1 ? " problem)" : " problems)"));
}

// Each bound holds at its value and fails one past it, with the header
// value's own position in the report.
TEST(Bounds, EachBoundAcceptsItsEdgeAndRejectsBeyond) {
  const std::string path = "4 3 3\n1 2 5\n2 3 -7\n3 4 9\n";
  const std::vector<Case> cases = {
      {{"--max-n", "4", "--max-m", "3", "--min-k", "3", "--max-k", "3", "--min-weight", "-7",
        "--max-weight", "9"},
       path,
       {}},
      {{"--max-n", "3"}, path, {"1:1: n = 4: the vertex count must be at most 3"}},
      {{"--max-m", "2"}, path, {"1:3: m = 3: the edge count must be at most 2"}},
      {{"--min-k", "4"}, path, {"1:5: k = 3: the hop count must be at least 4"}},
      {{"--max-k", "2"}, path, {"1:5: k = 3: the hop count must be at most 2"}},
      {{"--min-weight", "-6"}, path, {"3:5: triple 2: weight -7 is below the smallest allowed weight -6"}},
      {{"--max-weight", "8"}, path, {"4:5: triple 3: weight 9 is above the largest allowed weight 8"}},
      {{"--max-n", "3", "--max-m", "0", "--max-k", "0"},
       path,
       {"1:1: n = 4: the vertex count must be at most 3", "1:3: m = 3: the edge count must be at most 0",
        "1:5: k = 3: the hop count must be at most 0"}},
      // The data model's own limits stay whatever the bounds say.
      {{"--min-k", "0", "--max-n", "10"}, "0 0 -1\n", {"1:1: n = 0: the vertex count must be at least 1",
                                                        "1:5: k = -1: the hop count must be at least 0"}},
      {{"--max-weight", "2147483647"}, "2 1 1\n1 2 2147483647\n", {}},
  };
  for (const Case& c : cases) expect_check(c);
}

TEST(Bounds, AllowCyclesAcceptsCyclesAndSelfLoopsOnly) {
  const std::vector<Case> cases = {
      {{"--allow-cycles"}, "3 3 4\n1 2 5\n2 3 1\n3 1 2\n", {}},
      {{"--allow-cycles"}, "2 2 3\n1 1 5\n1 2 1\n", {}},
      {{}, "2 2 3\n1 1 5\n1 2 1\n", {"2:1: triple 1: self-loop 1 -> 1: the graph must be acyclic"}},
      // Everything else still holds.
      {{"--allow-cycles"}, "2 1 1\n1 3 5\n", {"2:3: triple 1: head 3 is not a vertex number from 1 to n = 2"}},
  };
  for (const Case& c : cases) expect_check(c);
}

// The canonical layout, and each way of leaving it: reported once per kind
// at its first place, with the count of the others.
TEST(Bounds, StrictRequiresTheCanonicalLayout) {
  const std::vector<std::string> strict = {"--strict"};
  const std::vector<Case> cases = {
      {strict, "3 2 2\n1 2 5\n2 3 7\n", {}},
      {strict, "3 2 2\n1 2 -5\n2 3 0\n", {}},
      {strict, "1 0 0\n", {}},
      {strict, "2147483647 1 0\n2147483647 1 -2147483648\n", {}},
      {strict, "3 2 2\n1 2 5\n2 3 7", {"3:6: strict layout: the input must end with a line end after the last number"}},
      {strict, "3 2 2\n1 2 5\n2 3 7\n\n", {"3:6: strict layout: expected a single line end after the last number, found \"\\n\\n\""}},
      {strict, "3 2 2\n1 2 5\n2 3 7 \n", {"3:6: strict layout: expected a single line end after the last number, found \" \\n\""}},
      {strict, "\n3 0 0\n", {"1:1: strict layout: expected nothing before the vertex count n, found \"\\n\""}},
      {strict, "3\n0 0\n", {"1:2: strict layout: expected a single space before the edge count m, found \"\\n\""}},
      {strict, "3 2 2\n1 2 5 2 3 7\n", {"2:6: strict layout: expected a single line end before the tail of triple 2, found \" \""}},
      {strict, "3 1 2\n1\t2 5\n", {"2:2: strict layout: expected a single space before the head of triple 1, found \"\\t\""}},
      {strict, "3 2 2\r\n1 2 5\r\n2 3 7\r\n",
       {"1:6: strict layout: expected a single line end before the tail of triple 1, found \"\\r\\n\" (and 2 more places like it)"}},
      {strict, "3 2 2\n1  2 5\n2 3  7\n",
       {"2:2: strict layout: expected a single space before the head of triple 1, found \"  \" (and 1 more place like it)"}},
      {strict, "+3 2 2\n1 2 05\n2 3 -0\n",
       {"1:1: strict layout: the vertex count n is written \"+3\" instead of \"3\" (and 2 more places like it)"}},
      // Layout and content problems are reported side by side.
      {{"--strict", "--max-n", "2"}, "3 0 0 ",
       {"1:1: n = 3: the vertex count must be at most 2",
        "1:6: strict layout: expected a single line end after the last number, found \" \""}},
      // Without --strict every layout passes.
      {{}, " +3  2 2\r\n1 2 05\t2 3 -0", {}},
  };
  for (const Case& c : cases) expect_check(c);
}

// Bad option values are usage errors: status 2, nothing on standard output.
TEST(Bounds, ContradictoryOrOutOfRangeOptionsAreUsageErrors) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--min-k", "3", "--max-k", "2"},
        {"--min-weight", "5", "--max-weight", "4"},
        {"--max-n", "0"},
        {"--max-m", "-1"},
        {"--min-k", "-1"},
        {"--max-weight", "2147483648"},
        {"--max-n", "x"}}) {
    SCOPED_TRACE(::testing::PrintToString(options));
    std::vector<std::string> args = {"check"};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult r = hopsuite(args, "1 0 0\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
  }
}

// The text the workbench writes for any problem is canonical; moving any one
// separator or rewriting any one number leaves it valid for the data model
// but not for --strict, and the problem read stays the same.
TEST(Bounds, StrictAcceptsExactlyTheWrittenForm) {
  rc::check([] {
    const auto n = *rc::gen::inRange<std::int32_t>(1, 8);
    hopsuite::input::Problem p;
    p.n = n;
    p.k = *rc::gen::inRange<std::int32_t>(0, n + 2);
    const auto m = *rc::gen::inRange<std::size_t>(0, 8);
    for (std::size_t i = 0; i < m; ++i) {
      const auto u = *rc::gen::inRange<std::int32_t>(1, n + 1);
      const auto v = *rc::gen::inRange<std::int32_t>(1, n + 1);
      const auto w = *rc::gen::oneOf(rc::gen::inRange<std::int32_t>(-20, 20),
                                     rc::gen::element<std::int32_t>(INT32_MIN, hop::INF - 1));
      p.edges.push_back({u, v, w});
    }
    hopsuite::input::Bounds strict;
    strict.strict = true;
    strict.allow_cycles = true;
    const std::string text = hopsuite::input::to_text(p);
    const hopsuite::input::Checked canonical = hopsuite::input::check_input(text, strict);
    RC_ASSERT(canonical.valid());

    // One change at one place: a separator widened or swapped, or a number
    // given a plus sign or a leading zero.
    std::vector<std::size_t> seps, numbers, unsigned_numbers;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == ' ' || text[i] == '\n') seps.push_back(i);
      if (text[i] != ' ' && text[i] != '\n' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\n')) {
        numbers.push_back(i);
        if (text[i] != '-') unsigned_numbers.push_back(i);  // the header's at least
      }
    }
    std::string changed = text;
    const int how = *rc::gen::element(0, 1, 2, 3);
    if (how == 0) {
      const std::size_t at = *rc::gen::elementOf(seps);
      changed.insert(at, *rc::gen::element<std::string>(" ", "\n", "\t", "\r"));
    } else if (how == 1) {
      const std::size_t at = *rc::gen::elementOf(seps);
      changed[at] = changed[at] == ' ' ? '\n' : ' ';
      if (at + 1 == changed.size()) changed.push_back('\n');  // keep the final line end
    } else if (how == 2) {
      changed.insert(*rc::gen::elementOf(unsigned_numbers), "+");
    } else {
      const std::size_t at = *rc::gen::elementOf(numbers);
      changed.insert(changed[at] == '-' ? at + 1 : at, "0");
    }
    const hopsuite::input::Checked c = hopsuite::input::check_input(changed, strict);
    RC_ASSERT(!c.valid());
    RC_ASSERT(c.violations.front().message.rfind("strict layout: ", 0) == 0);
    hopsuite::input::Bounds loose = strict;
    loose.strict = false;
    const hopsuite::input::Checked l = hopsuite::input::check_input(changed, loose);
    RC_ASSERT(l.valid());
    RC_ASSERT(hopsuite::input::to_text(*l.problem) == text);
  });
}

}  // namespace
}  // namespace hop::test
