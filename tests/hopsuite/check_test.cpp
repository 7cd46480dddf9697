// hopsuite check end to end: every violation named with line and column,
// bounds, several files, and acceptance exactly of acyclic valid inputs.
#include <gtest/gtest.h>

#include "support/graphs.hpp"
#include "solvers/solvers.hpp"
#include "suite_util.hpp"
#include "hopsuite/input/validate.hpp"

namespace hop::test {
namespace {

namespace input = hopsuite::input;

// Each kind of violation, with the line and column where it is reported.
TEST(Check, ReportsEachViolationWithLineAndColumn) {
  // A report is matched as the start of an output line, so a row may stop short of the full
  // message. Reports are listed in the order in which they must be printed, by position in the
  // input.
  struct Row {
    std::string input;
    std::vector<std::string> reports;  // "LINE:COL: fragment"
  };
  // Lines and columns count from 1, and a number is reported at its first character: in "  2 4 7"
  // the head 4 sits at column 5. Input that ends early is reported just past its last character,
  // so "3 2" gives 1:4, and "2 3" on the third line gives 3:4.
  const std::vector<Row> rows = {
      {"", {"1:1: input ends early: the vertex count n is missing"}},
      {"3 2", {"1:4: input ends early: the hop count k is missing"}},
      {"3 2 2\n1 2 5\n2 3", {"3:4: input ends early: the weight of triple 2 is missing (m = 2 triples expected)"}},
      {"3 x 2\n", {"1:3: the edge count m \"x\" is not a decimal integer"}},
      {"3 2 2\n1 2 5\n2 3 1e5\n", {"3:5: the weight of triple 2 \"1e5\" is not a decimal integer"}},
      {"3 2 2\n1 2 5\n2 3 99999999999\n", {"3:5: the weight of triple 2 \"99999999999\" is outside the 32-bit signed range"}},
      {"3 1 2\n-2147483649 2 5\n", {"2:1: the tail of triple 1 \"-2147483649\" is outside the 32-bit signed range"}},
      {"0 0 0\n", {"1:1: n = 0: the vertex count must be at least 1"}},
      {"3 -1 0\n", {"1:3: m = -1: the edge count must be at least 0"}},
      {"3 0 -2\n", {"1:5: k = -2: the hop count must be at least 0"}},
      {"3 2 2\n1 2 5\n  2 4 7\n", {"3:5: triple 2: head 4 is not a vertex number from 1 to n = 3"}},
      {"3 1 1\n0 2 5\n", {"2:1: triple 1: tail 0 is not a vertex number from 1 to n = 3"}},
      {"3 2 2\n1 2 5\n2 3 1073741823\n", {"3:5: triple 2: weight 1073741823 is not below INF = 1073741823"}},
      {"3 2 1\n1 2 5\n2 2 7\n", {"3:1: triple 2: self-loop 2 -> 2: the graph must be acyclic"}},
      {"4 4 2\n1 2 5\n3 4 1\n4 2 1\n2 3 7\n",
       {"3:1: directed cycle 3 -> 4 -> 2 -> 3 (triples 2, 3, 4): the graph must be acyclic"}},
      {"2147483647 2 1\n1 2147483647 5\n2147483647 1 5\n",
       {"2:1: directed cycle 1 -> 2147483647 -> 1 (triples 1, 2): the graph must be acyclic"}},
      {"3 2 2\n1 2 5\n2 3 7\n9 9\n", {"4:1: unexpected text after the last triple: \"9\" (only whitespace may follow)"}},
      {"3 0 0 \x01\n", {"1:7: unexpected text after the last triple: \"\\x01\""}},
      {"0 1 -1\n1 2 1073741824\n",
       {"1:1: n = 0", "1:5: k = -1", "2:5: triple 1: weight 1073741824 is not below INF"}},
      // In file order, whatever the order in which the problems are found.
      {"0 x 5\n", {"1:1: n = 0", "1:3: the edge count m \"x\" is not a decimal integer"}},
      {"3 2 2\n1 1 5\n2 3 7\n9\n", {"2:1: triple 1: self-loop 1 -> 1", "4:1: unexpected text after the last triple"}},
      {"3 3 1\n1 2 1\n2 1 1\n1 3 2000000000\n",
       {"2:1: directed cycle 1 -> 2 -> 1 (triples 1, 2)", "4:5: triple 3: weight 2000000000 is not below INF"}},
  };
  TempDir dir;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    const std::string file = dir / "t.in";
    spit(file, row.input);
    const RunResult r = hopsuite({"check", file});
    EXPECT_EQ(r.status, 1);
    // A violation is a result, not trouble: it goes to standard output with status 1, and standard
    // error stays empty.
    EXPECT_EQ(r.err, "");
    const auto lines = lines_of(r.out);
    // One line for each violation and one summary line: the row with three reports must print four
    // lines. The assertion is fatal because the loop below indexes lines by report number.
    ASSERT_EQ(lines.size(), row.reports.size() + 1) << r.out;
    for (std::size_t i = 0; i < row.reports.size(); ++i) {
      // rfind with start 0 can match at position 0 alone, so this is a prefix test: file name,
      // place and message must open the line, and what follows is free.
      EXPECT_EQ(lines[i].rfind(file + ":" + row.reports[i], 0), 0u) << lines[i];
    }
    EXPECT_EQ(lines.back(), file + ": invalid (" + std::to_string(row.reports.size()) +
                                (row.reports.size() == 1 ? " problem)" : " problems)"));
  }
}

// Without --strict any whitespace separates numbers, line ends carry no meaning, and a plus sign
// or leading zeros are accepted. Parallel edges are valid too, even equal ones, such as 1 2 4
// given twice.
TEST(Check, AcceptsEveryLayoutOfAValidInput) {
  // Several inputs sit on a bound: weight 1073741822 is one below INF, -2147483648 is the smallest
  // 32-bit value, and n = 2147483647 is the largest. The last one has that n with two triples, and
  // its edges 2147483647 -> 1 -> 2 form no cycle.
  for (const std::string input : {"3 2 2\n1 2 5\n2 3 7\n", "3 2 2 1 2 5 2 3 7", "\t3\r\n2 2\n\n1 2 5 2 3 7\n\n  ",
                                  "+3 02 2 1 2 -5 2 3 1073741822", "1 0 0", "2 3 1\n1 2 4\n1 2 9\n1 2 4\n",
                                  "2147483647 2 0\n2147483647 1 5\n1 2 -2147483648\n"}) {
    SCOPED_TRACE(input);
    const RunResult r = hopsuite({"check"}, input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("<stdin>: valid (n = ", 0), 0u) << r.out;
  }
}

// One input is judged under different bounds. Without options it is refused, since 2000000000 is
// not below 1073741823; --max-weight replaces that limit, so a value above INF can be allowed.
TEST(Check, WeightBoundsCanBeGiven) {
  const std::string input = "3 2 2\n1 2 -5\n2 3 2000000000\n";
  EXPECT_EQ(hopsuite({"check"}, input).status, 1);
  // The bound is inclusive: a weight of exactly 2000000000 passes. No --min-weight is given, so -5
  // passes as well.
  const RunResult wide = hopsuite({"check", "--max-weight", "2000000000"}, input);
  EXPECT_EQ(wide.status, 0) << wide.out;
  const RunResult narrow = hopsuite({"check", "--min-weight", "0", "--max-weight", "10"}, input);
  EXPECT_EQ(narrow.status, 1);
  EXPECT_NE(narrow.out.find("<stdin>:2:5: triple 1: weight -5 is below the smallest allowed weight 0"),
            std::string::npos)
      << narrow.out;
  EXPECT_NE(narrow.out.find("<stdin>:3:5: triple 2: weight 2000000000 is above the largest allowed weight 10"),
            std::string::npos)
      << narrow.out;
  // An empty range, 5 to 4, is an error in the arguments and gives status 2, not the 1 of an
  // invalid input.
  EXPECT_EQ(hopsuite({"check", "--min-weight", "5", "--max-weight", "4"}, input).status, 2);
}

// The status is that of the worst file: 0 when all are valid, 1 when one is invalid, 2 when one
// cannot be read.
TEST(Check, SeveralFilesAndUnreadableOnes) {
  TempDir dir;
  spit(dir / "good.in", "3 2 2\n1 2 5\n2 3 7\n");
  spit(dir / "bad.in", "3 2 2\n1 2 5\n");
  const RunResult both = hopsuite({"check", dir / "good.in", dir / "bad.in"});
  EXPECT_EQ(both.status, 1);
  EXPECT_NE(both.out.find(dir / "good.in" + ": valid"), std::string::npos);
  EXPECT_NE(both.out.find(dir / "bad.in" + ": invalid"), std::string::npos);
  EXPECT_EQ(hopsuite({"check", dir / "good.in", dir / "good.in"}).status, 0);
  // A file that cannot be read is trouble (2), above an invalid one; the others are still checked.
  struct Row {
    std::vector<std::string> files;
    std::string out, err;
  };
  const std::vector<Row> rows = {
      {{dir / "nope.in"}, "", "hopsuite: check: cannot open " + dir / "nope.in" + ": No such file or directory\n"},
      {{dir.path().string()}, "", "hopsuite: check: cannot read " + dir.path().string() + ": Is a directory\n"},
      {{dir / "nope.in", dir / "good.in", dir / "bad.in"},
       dir / "good.in" + ": valid (n = 3, m = 2, k = 2)\n" + dir / "bad.in" +
           ":3:1: input ends early: the tail of triple 2 is missing (m = 2 triples expected)\n" + dir / "bad.in" +
           ": invalid (1 problem)\n",
       "hopsuite: check: cannot open " + dir / "nope.in" + ": No such file or directory\n"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args{"check"};
    args.insert(args.end(), row.files.begin(), row.files.end());
    const RunResult r = hopsuite(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
  }
}

// Head 7 is above n = 2, so each of the 50 triples is a violation. Three are listed, then one line
// for the other 50 - 3 = 47 and the summary, which still counts all 50: five lines.
TEST(Check, ListsAtMostMaxReportsViolations) {
  std::string input = "2 50 1\n";
  for (int i = 0; i < 50; ++i) input += "1 7 1\n";
  const RunResult r = hopsuite({"check", "--max-reports", "3"}, input);
  EXPECT_EQ(r.status, 1);
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_EQ(lines[3], "<stdin>: ... and 47 more problems");
  EXPECT_EQ(lines[4], "<stdin>: invalid (50 problems)");
  // The ones listed are the first in the file, also when a later one was found first.
  const RunResult cycle = hopsuite({"check", "--max-reports", "1"}, "3 3 1\n1 2 1\n2 1 1\n1 3 2000000000\n");
  EXPECT_EQ(lines_of(cycle.out).at(0), "<stdin>:2:1: directed cycle 1 -> 2 -> 1 (triples 1, 2): the graph must be acyclic")
      << cycle.out;
}

// check rejects a graph exactly when a vertex reaches itself (a self-loop
// or a longer cycle), told by a transitive closure over the generated edges.
TEST(Check, RejectsExactlyTheCyclicGraphs) {
  rc::check([] {
    GraphShape shape;
    // The closure below costs n cubed steps, at most 343 with 7 vertices. The comparison with
    // valid() further down also needs graphs whose one possible kind of violation is a cycle, so
    // the shape must keep numbers within the default bounds.
    shape.max_n = 7;
    shape.max_m = 10;
    shape.min_w = 1;
    const TestGraph g = *gen_graph(shape);
    const auto n = static_cast<std::size_t>(g.n);
    // reach[a][b] says that vertex a + 1 has a path of at least one edge to vertex b + 1. The
    // diagonal starts false, so reach[v][v] turns true through a self-loop or a longer cycle and
    // not by default.
    std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
    for (const Triple& e : g.edges) reach[static_cast<std::size_t>(e.u - 1)][static_cast<std::size_t>(e.v - 1)] = true;
    // via has to be the outermost loop: after its round, reach covers the paths whose inner
    // vertices are among those tried so far. For 1 -> 2 -> 3 -> 1, round 0 adds 3 -> 2, and round
    // 1 joins it with 2 -> 3 into 3 -> 3, which shows the cycle.
    for (std::size_t via = 0; via < n; ++via) {
      for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = 0; b < n; ++b) {
          if (reach[a][via] && reach[via][b]) reach[a][b] = true;
        }
      }
    }
    bool cyclic = false;
    for (std::size_t v = 0; v < n; ++v) cyclic = cyclic || reach[v][v];
    RC_CLASSIFY(cyclic);
    const hopsuite::input::Checked c = hopsuite::input::check_input(to_input(g));
    RC_ASSERT(c.valid() == !cyclic);
    if (cyclic) {
      // No other kind of violation may come along: a cycle must be the sole ground for the
      // refusal.
      for (const hopsuite::input::Violation& v : c.violations) {
        RC_ASSERT(v.message.find("the graph must be acyclic") != std::string::npos);
      }
    }
  });
}

// Whatever check accepts, every reference solver answers, and they agree.
TEST(Check, AcceptedInputsAreAnsweredAlikeByTheReferences) {
  rc::check([] {
    GraphShape shape;
    shape.acyclic = *rc::gen::arbitrary<bool>();
    const std::string input = to_input(*gen_graph(shape));
    if (!hopsuite::input::check_input(input).valid()) return;
    const std::string want = run_entry(solvers::hopheap, input);
    // Without this, four solvers failing with the same error text would count as agreeing.
    // Comparing the other three with hopheap is enough, as equality carries over between them.
    RC_ASSERT(want.rfind("error", 0) != 0);
    RC_ASSERT(run_entry(solvers::hopsweep, input) == want);
    RC_ASSERT(run_entry(solvers::subsettable, input) == want);
    RC_ASSERT(run_entry(solvers::lexorders, input) == want);
  });
}

// check as a judge's validator. A valid input in the canonical layout and
// the mutations a package checker tries on it: each is refused where it
// shows under --strict and in judge mode; --lenient takes the layout ones.
TEST(Check, JudgeModeRefusesEachLayoutMutationWhereItShows) {
  // The canonical form: one space between numbers and one line feed after each line, the last
  // included. Each row below departs from this text in one respect.
  const std::string valid = "3 2 2\n1 2 5\n2 3 7\n";
  struct Row {
    std::string what, input;
    std::string report;  // "LINE:COL: fragment" of the first violation
    bool lenient_valid;  // what the checker without the layout rules says
  };
  // A layout fault is placed where the wrong separator begins, not at the surplus character: in "1
  // 2 5" the run of spaces starts at column 2, and an extra blank line after "3 2 2" shows at 1:6,
  // where the line ends. A number written wrongly is placed at its first character. The two junk
  // rows break the input itself, so --lenient refuses them too.
  const std::vector<Row> rows = {
      {"extra space", "3 2 2\n1  2 5\n2 3 7\n", "2:2: strict layout", true},
      {"extra space in the header", "3 2  2\n1 2 5\n2 3 7\n", "1:4: strict layout", true},
      {"leading space", " 3 2 2\n1 2 5\n2 3 7\n", "1:1: strict layout", true},
      {"tab for a space", "3 2 2\n1\t2 5\n2 3 7\n", "2:2: strict layout", true},
      {"trailing space", "3 2 2\n1 2 5 \n2 3 7\n", "2:6: strict layout", true},
      {"trailing space on the last line", "3 2 2\n1 2 5\n2 3 7 \n", "3:6: strict layout", true},
      {"extra blank line inside", "3 2 2\n\n1 2 5\n2 3 7\n", "1:6: strict layout", true},
      {"extra blank line at the end", "3 2 2\n1 2 5\n2 3 7\n\n", "3:6: strict layout", true},
      {"leading zero", "3 2 2\n1 2 05\n2 3 7\n", "2:5: strict layout: the weight of triple 1 is written \"05\"", true},
      {"leading zero in the header", "03 2 2\n1 2 5\n2 3 7\n", "1:1: strict layout", true},
      {"minus zero", "3 2 2\n1 2 -0\n2 3 7\n", "2:5: strict layout", true},
      {"plus sign", "3 2 2\n1 2 +5\n2 3 7\n", "2:5: strict layout: the weight of triple 1 is written \"+5\"", true},
      {"CRLF line ends", "3 2 2\r\n1 2 5\r\n2 3 7\r\n", "1:6: strict layout", true},
      {"junk after the last number", "3 2 2\n1 2 5\n2 3 7 x\n", "3:7: unexpected text after the last triple", false},
      {"junk line after the last triple", "3 2 2\n1 2 5\n2 3 7\n0\n", "4:1: unexpected text after the last triple",
       false},
      {"missing final line end", "3 2 2\n1 2 5\n2 3 7", "3:6: strict layout", true},
  };
  for (const std::string judge : {"package", "testlib"}) {
    const bool testlib = judge == "testlib";
    // The two judges read the verdict from different exit codes: 42 and 43 for valid and invalid
    // in the package formats, 0 and 3 for testlib.
    const int ok = testlib ? 0 : 42, bad = testlib ? 3 : 43;
    auto with = [&](std::vector<std::string> more) {
      std::vector<std::string> args{"check", "--judge", judge};
      args.insert(args.end(), more.begin(), more.end());
      return args;
    };
    SCOPED_TRACE(judge);
    for (const auto& args : {with({}), with({"--lenient"})}) {
      const RunResult r = hopsuite(args, valid);
      EXPECT_EQ(r.status, ok);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "");
    }
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      // No --strict is passed: with --judge the layout rules are on unless --lenient turns them
      // off.
      const RunResult r = hopsuite(with({}), row.input);
      EXPECT_EQ(r.status, bad);
      EXPECT_EQ(r.out, "");
      // In judge mode the violation goes to standard error and starts with the place itself, with
      // no file name before it.
      EXPECT_EQ(r.err.rfind(row.report, 0), 0u) << r.err;
      const RunResult lenient = hopsuite(with({"--lenient"}), row.input);
      EXPECT_EQ(lenient.status, row.lenient_valid ? ok : bad);
      EXPECT_EQ(lenient.out, "");
      if (row.lenient_valid) {
        EXPECT_EQ(lenient.err, "");
      } else {
        EXPECT_EQ(lenient.err.rfind(row.report, 0), 0u) << lenient.err;
      }
    }
  }
  // Without --judge, --strict names the same place; the plain checker agrees
  // with --lenient.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const RunResult strict = hopsuite({"check", "--strict"}, row.input);
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.out.rfind("<stdin>:" + row.report, 0), 0u) << strict.out;
    EXPECT_EQ(hopsuite({"check"}, row.input).status, row.lenient_valid ? 0 : 1);
  }
}

// The judge's arguments: the bound options, testlib's --testset and --group,
// and nothing else; a refusal is status 2 naming what was refused.
TEST(Check, JudgeModeTakesBoundsAndRefusesWhatItDoesNotKnow) {
  const std::string valid = "3 2 2\n1 2 5\n2 3 7\n";
  const RunResult small = hopsuite({"check", "--judge", "package", "--max-n", "2"}, valid);
  EXPECT_EQ(small.status, 43);
  EXPECT_EQ(small.out, "");
  EXPECT_EQ(small.err.rfind("1:1: n = 3: the vertex count must be at most 2", 0), 0u) << small.err;
  const RunResult light = hopsuite({"check", "--judge", "testlib", "--min-weight", "6"}, valid);
  EXPECT_EQ(light.status, 3);
  EXPECT_EQ(light.err.rfind("2:5: triple 1: weight 5", 0), 0u) << light.err;
  // All four bounds are met exactly: n = 3, weights 5 and 7, k = 2. They are inclusive, so the
  // verdict is 42.
  EXPECT_EQ(hopsuite({"check", "--judge", "package", "--max-n", "3", "--min-weight", "5", "--max-weight", "7",
                      "--max-k", "2"},
                     valid)
                .status,
            42);

  // The values of --testset and --group change nothing in the verdict, and the two may come in
  // either order; the next call swaps them and fails for its missing final line end.
  const RunResult named = hopsuite({"check", "--judge", "testlib", "--testset", "x", "--group", "y"}, valid);
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(named.out, "");
  EXPECT_EQ(named.err, "");
  EXPECT_EQ(hopsuite({"check", "--judge", "testlib", "--group", "y", "--testset", "x"}, "3 2 2\n1 2 5\n2 3 7").status,
            3);

  struct Refused {
    std::vector<std::string> args;
    std::string named;  // in the message on standard error
  };
  // The input is valid throughout, so the status comes from the arguments. --testset and --group
  // belong to testlib mode, --lenient needs --judge and excludes --strict, and a file name is
  // refused because judge mode reads standard input.
  const std::vector<Refused> refused = {
      {{"check", "--judge", "package", "--bogus"}, "--bogus"},
      {{"check", "--judge", "testlib", "--testset", "x", "--bogus", "1"}, "--bogus"},
      {{"check", "--judge", "package", "--testset", "x"}, "--testset"},
      {{"check", "--judge", "package", "--group", "y"}, "--group"},
      {{"check", "--group", "y"}, "--group"},
      {{"check", "--judge", "icpc"}, "--judge"},
      {{"check", "--judge", "package", "--lenient", "--strict"}, "--strict"},
      {{"check", "--lenient"}, "--judge"},
      {{"check", "--judge", "package", "input.txt"}, "standard input"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.args.back());
    const RunResult run = hopsuite(r.args, valid);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(r.named), std::string::npos) << run.err;
  }
}

// An input over --max-input-bytes is an invalid input to a judge, told
// where it passes the cap like any other violation; one of exactly the cap
// is read whole. Outside judge mode it stays trouble (2).
TEST(Check, JudgeModeTakesAnInputOverTheCapForAnInvalidOne) {
  const std::string valid = "3 2 2\n1 2 5\n2 3 7\n";  // 18 bytes
  std::string long_one = "3 0 0\n";
  long_one.append(300000, ' ');  // past one read
  struct Row {
    std::string judge, cap, input;
    int status;
    std::string err;
  };
  const std::vector<Row> rows = {
      {"package", "18", valid, 42, ""},
      {"testlib", "18", valid, 0, ""},
      {"package", "17", valid, 43, "3:6: the input is longer than 17 bytes, the most --max-input-bytes allows\n"},
      {"testlib", "17", valid, 3, "3:6: the input is longer than 17 bytes, the most --max-input-bytes allows\n"},
      {"package", "1", valid, 43, "1:2: the input is longer than 1 byte, the most --max-input-bytes allows\n"},
      {"testlib", "100000", long_one, 3,
       "2:99995: the input is longer than 100000 bytes, the most --max-input-bytes allows\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.judge + " " + row.cap);
    const RunResult r = hopsuite({"check", "--judge", row.judge, "--max-input-bytes", row.cap}, row.input);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, row.err);
  }
  const RunResult plain = hopsuite({"check", "--max-input-bytes", "17"}, valid);
  EXPECT_EQ(plain.status, 2);
  EXPECT_EQ(plain.out, "");
  EXPECT_EQ(plain.err.rfind("hopsuite: check: cannot read <stdin>: more than 17 bytes", 0), 0u) << plain.err;
}

// --bounds-report: the one input's bounds reached, in a new file only.
TEST(Check, BoundsReportOfOneInput) {
  TempDir dir;
  const std::string input = dir / "t.in", report = dir / "reach.txt";
  spit(input, "5 2 3\n1 2 -4\n2 5 9\n");
  // A bound is reached when some value in the input equals it: n = 5, k = 3 and the weight -4 do
  // so here, while the largest weight, 9, stays one below 10. --max-m is left at its default, and
  // the report lists it all the same.
  const RunResult r = hopsuite({"check", "--max-n", "5", "--min-k", "1", "--max-k", "3", "--min-weight", "-4",
                                "--max-weight", "10", "--bounds-report", report, input});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, input + ": valid (n = 5, m = 2, k = 3)\n");
  EXPECT_EQ(slurp(report),
            "min-n 1 never reached\n"
            "max-n 5 reached by " + input + "\n"
            "min-m 0 never reached\n"
            "max-m 2147483647 never reached\n"
            "min-k 1 never reached\n"
            "max-k 3 reached by " + input + "\n"
            "min-weight -4 reached by " + input + "\n"
            "max-weight 10 never reached\n");

  // Standard input; an invalid one still says what it reaches, with its status.
  const std::string second = dir / "stdin.txt";
  const RunResult bad = hopsuite({"check", "--bounds-report", second}, "1 0 -1\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(slurp(second).substr(0, 49), "min-n 1 reached by <stdin>\nmax-n 2147483647 never");

  // An existing file is refused before the input is read, and left as it was.
  const RunResult again = hopsuite({"check", "--bounds-report", report, dir / "missing.in"});
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(again.out, "");
  EXPECT_NE(again.err.find(report + " already exists"), std::string::npos) << again.err;
  // missing.in does not exist, so its absence from the message shows that the report path is
  // checked before any input is opened.
  EXPECT_EQ(again.err.find("missing.in"), std::string::npos) << again.err;
  EXPECT_EQ(slurp(report).substr(0, 22), "min-n 1 never reached\n");

  struct Refused {
    std::vector<std::string> args;
    std::string named;
  };
  const std::vector<Refused> refused = {
      {{"check", "--bounds-report", dir / "r1.txt", input, input}, "exactly one input"},
      {{"check", "--bounds-report", "", input}, "--bounds-report"},
      {{"check", "--bounds-report", dir / "no-such-folder/r.txt", input}, "no folder"},
      {{"check", "--judge", "package", "--bounds-report", dir / "r2.txt"}, "--bounds-report"},
  };
  for (const Refused& f : refused) {
    SCOPED_TRACE(f.named);
    const RunResult run = hopsuite(f.args, "1 0 0\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(f.named), std::string::npos) << run.err;
  }
  // A refused call must not leave a report behind, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(dir / "r1.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "r2.txt"));
}

}  // namespace
}  // namespace hop::test
