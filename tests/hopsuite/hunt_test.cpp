// hopsuite hunt: the shrinker through its interface, and the command end
// to end on every program.
#include <gtest/gtest.h>

#include <chrono>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "hopsuite/stress/hunt.hpp"
#include "hopsuite/stress/hunt_bounds.hpp"
#include "hopsuite/core/outcome.hpp"
#include "hopsuite/stress/shrink.hpp"
#include "hopsuite/core/suite.hpp"
#include "hopsuite/core/trouble.hpp"
#include "solvers/solvers.hpp"
#include "suite_util.hpp"
#include "support/graphs.hpp"
#include "support/order_paths.hpp"
#include "support/table.hpp"

namespace hop::test {
namespace {

// The minimal input printed between "minimal input (...):" and the blank line.
std::string minimal_input(const std::string& out) {
  // The second search starts where the heading was found, so an earlier "):" in the report is
  // passed over. If the heading is missing, the inner find gives npos, the outer one then finds
  // nothing, and the result is the empty string that callers check for.
  const auto start = out.find("):\n", out.find("minimal input ("));
  if (start == std::string::npos) return "";
  // The three characters of "):\n" are skipped and one of the two newlines is kept, so the text
  // ends as an input file does. From "minimal input (..):\n1 0 0\n\nhopheap:" this returns "1 0
  // 0\n". That lets callers compare it byte for byte with files hunt wrote.
  const auto end = out.find("\n\n", start + 3);
  return out.substr(start + 3, end + 1 - (start + 3));
}

namespace hs = hopsuite;

// An input as hunt prints it, read back.
hs::input::Problem parse(const std::string& input) {
  std::istringstream in(input);
  hs::input::Problem p;
  // The edge count stands between n and k in the header but has no field in Problem, where the
  // size of edges carries it. "3 2 1" reads as n 3, two edges to follow, k 1.
  std::size_t m = 0;
  in >> p.n >> m >> p.k;
  for (std::size_t i = 0; i < m; ++i) {
    hs::input::Triple t{};
    in >> t.u >> t.v >> t.w;
    p.edges.push_back(t);
  }
  return p;
}

// The two graph types hold the same data under different names. This direction is needed for
// has_cycle, which is asked about the shrinker's candidates.
TestGraph graph_of(const hs::input::Problem& p) {
  TestGraph g;
  g.n = p.n;
  g.k = p.k;
  for (const hs::input::Triple& e : p.edges) g.edges.push_back({e.u, e.v, e.w});
  return g;
}

// The way back from graph_of: gen_graph draws a TestGraph, while the shrinker and the judge work
// on a Problem. Edge order is kept in both directions, so the text made from the result follows
// the drawn order.
hs::input::Problem problem_of(const TestGraph& g) {
  hs::input::Problem p;
  p.n = g.n;
  p.k = g.k;
  for (const Triple& e : g.edges) p.edges.push_back({e.u, e.v, e.w});
  return p;
}

// Every variant but the copies that differ only by the line end.
std::vector<std::string> separable_variants() {
  std::vector<std::string> names;
  for (const solvers::Program& p : solvers::all_programs()) {
    // A null kinship means the program is listed as nobody's kin, and such a variant is kept.
    // Dropped are the line-end copies: the callers compare tokens, and a line end is not part of a
    // token, so a search on those copies would find nothing.
    const auto* kin = hs::kinship_of(p.name);
    if (p.role == solvers::Role::variant && !(kin && kin->line_end_only)) names.emplace_back(p.name);
  }
  return names;
}

// Whether the judged program's answer differs from hopheap's, in memory.
bool differs(const hs::Judge& judge, const hs::input::Problem& p) {
  // The text is made once and given to both programs, so a difference can come from the programs
  // alone. The reference's outcome goes first and the target's second, the order in which the
  // judge receives them.
  const std::string text = hs::input::to_text(p);
  return judge.differs(hs::outcome_in_memory(hs::reference_program(), text),
                       hs::outcome_in_memory(judge.target(), text));
}

// What the shrinker leaves, in the terms it promises to make smaller.
struct Size {
  // The ends of the edges are left out on purpose: several graphs of equal size can satisfy one
  // predicate, and a test should not depend on which of them the shrinker reaches. The number of
  // edges still counts, as the length of weights.
  std::int32_t n, k;
  std::vector<std::int32_t> weights;  // sorted
  bool operator==(const Size&) const = default;
};

Size size_of(const hs::input::Problem& p) {
  Size s{p.n, p.k, {}};
  for (const hs::input::Triple& e : p.edges) s.weights.push_back(e.w);
  // Sorting makes the comparison blind to edge order: edges weighing 2 and 1 give the same Size as
  // edges weighing 1 and 2.
  std::sort(s.weights.begin(), s.weights.end());
  return s;
}

// GoogleTest finds this operator through the argument's namespace and uses it to print both sides
// when an EXPECT_EQ on Size fails; without it the message would show raw bytes.
std::ostream& operator<<(std::ostream& os, const Size& s) {
  os << "n " << s.n << ", k " << s.k << ", weights";
  for (const std::int32_t w : s.weights) os << ' ' << w;
  return os;
}

TEST(Shrink, EndsAtTheSmallestInputThatStillShowsWhatItShowed) {
  // A path 1-2-3-4-5 with a chord 1-5, all weights distinct.
  const hs::input::Problem chord{5, 3, {{1, 2, 7}, {2, 3, 9}, {3, 4, 4}, {4, 5, 8}, {1, 5, 6}}};
  // An acyclic graph with walks of 4 hops from vertex 1 (1-2-3-4-5).
  const hs::input::Problem dag{6, 4, {{1, 2, 5}, {2, 3, 6}, {3, 4, 7}, {4, 5, 8}, {1, 3, 2}, {3, 5, 9}, {5, 6, 3}, {2, 6, 4}}};

  // This looks at the weights alone, so n, k and the ends of the edges are free to fall to their
  // floors. It needs two edges at least, and the smallest distinct weights from floor 1 are 1 and
  // 2, from floor 3 they are 3 and 4.
  const auto two_weights = [](const hs::input::Problem& p) {
    std::set<std::int32_t> w;
    for (const hs::input::Triple& e : p.edges) w.insert(e.w);
    return w.size() >= 2;
  };
  // The test on k comes first and is needed: hopheap answers "1 0 0" with 0, which is not -1, so
  // without it the shrinker could drop every edge and bring k down to 0. With k held at 3 the
  // answer must come from a real walk.
  const auto walk_of_three = [](const hs::input::Problem& p) {
    return p.k >= 3 && hs::outcome_in_memory(hs::reference_program(), hs::input::to_text(p)).out != "-1\n";
  };
  struct Row {
    const char* what;
    hs::input::Problem start;
    // A std::function lets rows with different lambdas share one type. The same predicate steers
    // the shrinker and then judges what it returns.
    std::function<bool(const hs::input::Problem&)> keeps;
    hs::input::SmallBounds bounds;
    Size expected;
  };
  // The second row repeats the first with higher floors, so each number in its expected size
  // moves: n from 3 to 4, k from 0 to 2, the weights from 1 and 2 to 3 and 4. In the third row
  // nothing asks for distinct weights, so all three reach 1.
  const std::vector<Row> rows = {
      // Two edges never share both ends here, so three vertices; k and the weights at their floor.
      {"two distinct weights", chord, two_weights, {.min_n = 1, .min_k = 0, .weights = {1, 9}}, {3, 0, {1, 2}}},
      {"within the bounds", chord, two_weights, {.min_n = 4, .min_k = 2, .weights = {3, 9}}, {4, 2, {3, 4}}},
      // A walk of three hops in an acyclic graph: a path over four vertices.
      {"a walk of three hops from vertex 1", dag, walk_of_three, {.min_n = 1, .min_k = 0, .weights = {1, 9}}, {4, 3, {1, 1, 1}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The shrinker is given a start that already satisfies the predicate. A row whose start did
    // not would say nothing about shrinking, so the test stops here.
    ASSERT_TRUE(row.keeps(row.start));
    const hs::input::Problem end = hs::stress::shrink(row.start, row.keeps, row.bounds);
    // The size alone is not enough: an input of the expected size could have lost the property it
    // was shrunk for, so the predicate is asked once more.
    EXPECT_TRUE(row.keeps(end)) << hs::input::to_text(end);
    EXPECT_EQ(size_of(end), row.expected) << hs::input::to_text(end);
  }
}

// On generated acyclic graphs, shrinking the difference between a variant and
// hopheap: every candidate it tries is acyclic and within the bounds, the end
// still differs, and shrinking it again changes nothing (a local minimum).
RC_GTEST_PROP(Shrink, KeepsTheDifferenceWithinTheBoundsDownToALocalMinimum, ()) {
  // Static, because the body runs once for each generated case and the list of variants does not
  // change between them.
  static const std::vector<std::string> variants = separable_variants();
  const std::string name = *rc::gen::elementOf(variants);
  const hs::Judge judge(*hs::program_named(name), hs::Compare::tokens);
  // The upper end of inRange is excluded, so min_k is 0, 1 or 2, and min_n below is 1, 2 or 3.
  // Varying the floors shows that the shrinker obeys the ones it is given rather than fixed ones.
  const int min_k = *rc::gen::inRange(0, 3);
  const hs::input::SmallBounds bounds{.min_n = *rc::gen::inRange(1, 4), .min_k = min_k, .weights = {1, 9}};
  // The generator gets the same least k and the same weight range as the bounds, so the start
  // already lies within them there. It is given no least n, which is why smaller graphs are
  // discarded on the next line.
  const TestGraph g = *gen_graph({.max_n = 7, .max_m = 12, .min_k = bounds.min_k, .max_k = 7,
                                  .min_w = 1, .max_w = 9, .acyclic = true});
  RC_PRE(g.n >= bounds.min_n);
  const hs::input::Problem start = problem_of(g);
  // RC_PRE discards the case instead of failing it: on a graph where the variant agrees with
  // hopheap there is no difference to keep.
  RC_PRE(differs(judge, start));

  std::string stray;  // the first candidate that broke a rule
  // A candidate that breaks a rule is recorded but not turned down: the result depends on the
  // difference alone. Refusing it here would do the shrinker's work for it and hide that it left
  // the bounds. The first stray is kept, since later candidates may be derived from it.
  const auto keeps = [&](const hs::input::Problem& c) {
    bool fits = c.n >= bounds.min_n && c.k >= bounds.min_k && !has_cycle(graph_of(c));
    for (const hs::input::Triple& e : c.edges) {
      fits = fits && e.u >= 1 && e.u <= c.n && e.v >= 1 && e.v <= c.n && e.w >= bounds.weights.min &&
             e.w <= bounds.weights.max;
    }
    if (!fits && stray.empty()) stray = hs::input::to_text(c);
    return differs(judge, c);
  };
  const hs::input::Problem end = hs::stress::shrink(start, keeps, bounds);
  RC_LOG() << name << " from\n" << hs::input::to_text(start) << "to\n" << hs::input::to_text(end);
  // Comparing with the empty string rather than asking empty() makes a failure print the offending
  // input.
  RC_ASSERT(stray == "");
  RC_ASSERT(differs(judge, end));
  RC_ASSERT(end.n <= start.n);
  RC_ASSERT(end.k <= start.k);
  RC_ASSERT(end.edges.size() <= start.edges.size());
  // The text is compared, not the Size, so a second pass that merely reordered edges or moved an
  // end would fail as well. The same keeps and bounds are passed again, because a minimum is one
  // only for those.
  RC_ASSERT(hs::input::to_text(hs::stress::shrink(end, keeps, bounds)) == hs::input::to_text(end));
}

// A folder's bounds narrow what hunt draws; weights nobody asked for move
// into the folder's range, and what leaves nothing to draw is refused.
TEST(HuntBounds, IntoNarrowsToTheTargetsBoundsOrRefuses) {
  // One row is one call of fit_into: the folder's bounds, whether the user named weights, and the
  // least k asked for, followed by either the note it returns or the refusal it throws.
  struct Row {
    const char* what;
    hs::input::Bounds target;
    bool weights_given;
    std::int32_t min_k;
    std::string note;   // empty: refused
    std::string error;  // a fragment of the refusal
  };
  // The default bounds are the base that the others copy, so each differs from it just in the
  // fields set below.
  hs::input::Bounds wide;
  hs::input::Bounds small = wide;
  small.max_n = 3;
  small.max_m = 2;
  small.max_k = 2;
  hs::input::Bounds heavy = wide;
  // Without weights asked for, hunt's range 1 to 9 moves up to the folder's floor and keeps its
  // nine values: 100 to 108. With weights asked for it may not move, and 1 to 9 shares nothing
  // with 100 to 200, hence the refusal.
  heavy.min_weight = 100;
  heavy.max_weight = 200;
  hs::input::Bounds unit = wide;
  unit.max_weight = 1;
  hs::input::Bounds narrow = wide;
  // This range overlaps hunt's 1 to 9, so even weights that were asked for can be narrowed, to 5
  // to 6, without being moved.
  narrow.min_weight = 5;
  narrow.max_weight = 6;
  const std::vector<Row> rows = {
      {"wide", wide, false, 0, "(new tests of X are drawn within its bounds: n up to 8, m up to 16, k from 0 up to n, "
                               "weights 1 to 9)\n", ""},
      {"small", small, false, 1, "(new tests of X are drawn within its bounds: n up to 3, m up to 2, k from 1 to 2, "
                                 "weights 1 to 9)\n", ""},
      {"heavy", heavy, false, 0, "(new tests of X are drawn within its bounds: n up to 8, m up to 16, k from 0 up to n, "
                                 "weights 100 to 108)\n", ""},
      {"unit", unit, false, 0, "(new tests of X are drawn within its bounds: n up to 8, m up to 16, k from 0 up to n, "
                               "weights 1 to 1)\n", ""},
      {"narrow given", narrow, true, 0, "(new tests of X are drawn within its bounds: n up to 8, m up to 16, k from 0 "
                                        "up to n, weights 5 to 6)\n", ""},
      {"heavy given", heavy, true, 0, "", "--into: the weights of X (100 to 200) leave none of the weights asked for "
                                          "(1 to 9)"},
      {"k above n", small, false, 3, "", "--into: the bounds of X with hunt's own leave no input to draw (n from 1 to 3, "
                                         "k from 3 to 2)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // fit_into changes these bounds in place, so each row starts from fresh ones. Only the least k
    // is set from the row; the other limits in the notes, such as n up to 8 and weights 1 to 9,
    // are the defaults.
    hs::input::SmallBounds b;
    b.min_k = row.min_k;
    if (row.error.empty()) {
      EXPECT_EQ(hs::stress::fit_into(row.target, "X", row.weights_given, b), row.note);
      // Drawn within the note's ranges, so every test drawn is valid there.
      EXPECT_LE(b.max_n, row.target.max_n);
      EXPECT_GE(b.weights.lowest(), row.target.min_weight);
      EXPECT_LE(b.weights.highest(), row.target.max_weight);
      // The unit flag has to follow the narrowed range: in the "unit" row the folder's greatest
      // weight of 1 must switch it on, and in the other rows it must stay off.
      EXPECT_EQ(b.weights.unit, b.weights.highest() == 1);
    } else {
      try {
        hs::stress::fit_into(row.target, "X", row.weights_given, b);
        // Reached when fit_into returns normally. ADD_FAILURE records the failure and goes on, so
        // the remaining rows are still checked.
        ADD_FAILURE() << "not refused";
      } catch (const hs::Trouble& t) {
        EXPECT_EQ(std::string(t.what()), row.error);
      }
    }
  }
}

TEST(Hunt, FindsAndShrinksADifferenceForEverySeparableVariant) {
  for (const std::string& name : separable_variants()) {
    // The input hunt prints is where the shrinker stops: shrinking it again changes nothing.
    const hs::Judge judge(*hs::program_named(name), hs::Compare::tokens);
    // Built with default options because the command below is given no bounds either; with other
    // floors, shrinking the printed input again could go further and the last check would fail for
    // no good reason.
    hs::stress::Hunt model(judge, hs::stress::HuntOptions{});
    // Two seeds, so that finding a difference does not hang on one lucky sequence of inputs.
    for (const char* seed : {"1", "7"}) {
      SCOPED_TRACE(name + " seed " + seed);
      const RunResult r = hopsuite({"hunt", name, "--compare", "tokens", "--seed", seed});
      // The exit status carries the result in all these tests: 0 for a difference found, 1 for a
      // search that ended without one, 2 for a request refused or a finding the executables did
      // not confirm.
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_NE(r.out.find(name + " against hopheap (compare: tokens, seed " + seed + "): differs on test "),
                std::string::npos)
          << r.out;
      EXPECT_NE(r.out.find("confirmed by the executables in "), std::string::npos);
      const std::string input = minimal_input(r.out);
      ASSERT_FALSE(input.empty()) << r.out;
      // The executables are run here directly on the printed input, apart from hunt's own
      // confirmation. Their answers are compared word by word, to match --compare tokens.
      const RunResult ref = run_process(program_path("hopheap"), {}, input);
      const RunResult got = run_process(program_path(name), {}, input);
      EXPECT_NE(words(ref.out), words(got.out)) << input;
      EXPECT_NE(r.out.find("\nhopheap:"), std::string::npos);
      // The printed input must also pass the check command, so that a difference is not one shown
      // on an invalid input.
      EXPECT_EQ(hopsuite({"check"}, input).status, 0) << input;
      const hs::input::Problem found = parse(input);
      // The callback that asks whether to stop says no each time, so the shrinker runs until it
      // has nothing left to try.
      EXPECT_EQ(hs::input::to_text(model.shrunk(found, [] { return false; })), hs::input::to_text(found));
    }
  }
}

TEST(Hunt, UnitWeightsStayUnitWhileShrinking) {
  const RunResult r = hopsuite({"hunt", "gatescan-indexorder", "--compare", "tokens", "--seed", "3", "--unit"});
  ASSERT_EQ(r.status, 0) << r.out;
  const hs::input::Problem p = parse(minimal_input(r.out));
  // Hunt's default weights run from 1 to 9, so any other weight here would mean that the drawing
  // or the shrinking had lost the flag.
  for (const hs::input::Triple& e : p.edges) EXPECT_EQ(e.w, 1);
}

TEST(Hunt, BareProgramsDifferOnlyInTheLineEnd) {
  for (const hopsuite::Kinship& kin : hopsuite::kinships()) {
    if (!kin.line_end_only) continue;
    const std::string name(kin.program);
    SCOPED_TRACE(name);
    // Without --compare a built-in program is compared by exact bytes, so the missing line end
    // counts as a difference on any input and the shrinker can go down to the smallest.
    const RunResult exact = hopsuite({"hunt", name});
    ASSERT_EQ(exact.status, 0) << exact.out;
    EXPECT_EQ(minimal_input(exact.out), "1 0 0\n");  // the smallest valid input there is
    // The report pads the shorter label so that both answers start in one column. "hopheap:" takes
    // 8 characters and the name with ": " takes its length plus 2, so the padding is the length
    // minus 6: a name of 12 characters gets 6 spaces. This holds for names of six characters or
    // more.
    EXPECT_NE(exact.out.find("hopheap:" + std::string(name.size() - 6, ' ') + "\"0\\n\"\n" + name + ": \"0\"\n"),
              std::string::npos)
        << exact.out;
    EXPECT_NE(exact.out.find("note: the two differ only in whitespace"), std::string::npos);

    // The same program under a token comparison has nothing to find, so the search uses up its
    // number of tests and ends with status 1.
    const RunResult tokens = hopsuite({"hunt", name, "--compare", "tokens", "--tests", "20000"});
    EXPECT_EQ(tokens.status, 1);
    EXPECT_NE(tokens.out.find("no difference found: " + name + " against hopheap (compare: tokens, seed 1), 20000 tests"),
              std::string::npos)
        << tokens.out;
    EXPECT_NE(tokens.out.find("a token comparison never tells them apart"), std::string::npos);
  }
}

TEST(Hunt, ReferenceSolversShowNoDifference) {
  for (const solvers::Program& p : solvers::all_programs()) {
    // hopheap is skipped because it is the program the others are compared with, and hunt refuses
    // it as a target.
    if (p.role != solvers::Role::reference || p.name == solvers::kReferenceAnswer) continue;
    const std::string name(p.name);
    SCOPED_TRACE(name);
    const RunResult r = hopsuite({"hunt", name, "--tests", "20000", "--max-n", "7"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("no difference found: " + name + " against hopheap (compare: exact bytes"),
              std::string::npos)
        << r.out;
  }
  // For this solver the report must say that the search was restricted, since "no difference
  // found" would otherwise claim more than was tried.
  EXPECT_NE(hopsuite({"hunt", "depthcheck", "--tests", "10"}).out.find("held to unit weights only"),
            std::string::npos);
}

TEST(Hunt, IsReproducible) {
  // The seed is fixed and the confirmation is off, so the result comes from the in-memory search
  // alone. The whole report is compared below, so it must hold nothing that changes from run to
  // run, such as a duration.
  const std::vector<std::string> args{"hunt", "cheapfirst", "--compare", "tokens", "--seed", "11", "--no-confirm"};
  const RunResult a = hopsuite(args);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.out, hopsuite(args).out);
  EXPECT_EQ(a.out.find("confirmed"), std::string::npos);
}

TEST(Hunt, AnExecutableThatDisagreesWithItsInMemoryTwinIsReported) {
  TempDir bin;
  link_real_programs(bin, {"hopheap-total"});
  // The script writes 42 whatever the input, so the finding made in memory cannot be repeated by
  // the executable. The report must then quote what the executable wrote, and the status becomes 2
  // although a difference was found.
  write_script(bin, "hopheap-total", "printf 42");
  const RunResult r = hopsuite({"hunt", "hopheap-total", "--compare", "tokens", "--bin", bin.path().string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("NOT CONFIRMED by the executables:\n  the executable hopheap-total wrote \"42\""),
            std::string::npos)
      << r.out;

  // With no executables at all the difference is still found in memory, but it cannot be
  // confirmed. That ends with status 2 too, and the reason stands in the report on standard
  // output, not on the error stream.
  TempDir empty;
  const RunResult missing = hopsuite({"hunt", "cheapfirst", "--bin", empty.path().string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.out.find("hopheap not found in " + empty.path().string()), std::string::npos) << missing.out;
}

TEST(Hunt, SecondsIsAHardLimitAndTheExhaustiveSolversStayWithinMemory) {
  // Before the bound, the first took 24 s and the second reached 14 GB.
  for (const std::string& name : names_of({solvers::Family::exhaustive})) {
    const char* program = name.c_str();
    SCOPED_TRACE(program);
    // These limits are a safety net around the command: a hunt that ignored its own limit is ended
    // after 30 seconds or at 1024 MiB instead of holding up the machine. The expectation of 15
    // seconds below is the actual check.
    hopsuite::Limits limits;
    limits.seconds = 30;
    limits.memory_mib = 1024;
    const hopsuite::Outcome o = hopsuite::run_supervised(
        program_path("hopsuite"), "hopsuite", "", limits,
        {"hunt", program, "--max-n", program == std::string("lexorders") ? "12" : "30", "--seconds", "2"});
    EXPECT_EQ(o.kind, hopsuite::OutcomeKind::failure) << o.reason;  // status 1: nothing found
    EXPECT_LT(o.seconds, 15);
    EXPECT_NE(o.out.find(std::string("(") + program + " costs "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("no difference found"), std::string::npos) << o.out;
  }
}

// The confirmation's two runs share what is left of --seconds: executables
// that never answer cannot stretch the hunt to twice the limit.
TEST(Hunt, TheConfirmationSharesOneDeadline) {
  TempDir bin;
  link_real_programs(bin, {"hopheap", "cheapfirst"});
  // With exec the sleep takes the place of the shell, so ending the run ends the sleep itself and
  // no child is left behind holding the output open.
  write_script(bin, "hopheap", "exec sleep 5");
  write_script(bin, "cheapfirst", "exec sleep 5");
  const auto start = std::chrono::steady_clock::now();
  const RunResult r = hopsuite({"hunt", "cheapfirst", "--seconds", "2", "--bin", bin.path().string()});
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("NOT CONFIRMED"), std::string::npos) << r.out;
  // Two runs with 2 seconds each would take at least 4. One shared deadline ends both soon after
  // 2, and 3.5 lies between the two with room for starting up.
  EXPECT_LT(took, 3.5);
}

// Shrinking stops when it is told to: the deadline holds there too.
TEST(Hunt, ShrinkingStopsAtOnceWhenTimeIsUp) {
  const hopsuite::Judge judge(*hopsuite::program_named("cheapfirst"), hopsuite::Compare::tokens);
  hopsuite::stress::HuntOptions o;
  o.seed = 3;
  hopsuite::stress::Hunt hunt(judge, o);
  bool found = false;
  // Each step tries one more input and tells whether it showed a difference; last() then gives
  // that input. The count bounds the loop, so a hunt that stopped finding anything fails the
  // assertion below instead of running on.
  for (int i = 0; i < 100000 && !found; ++i) found = hunt.step();
  ASSERT_TRUE(found);
  const hs::input::Problem p = hunt.last();
  // A stop callback that is true from the start must give the input back unchanged. It is still a
  // valid finding, just not a small one.
  EXPECT_EQ(hs::input::to_text(hunt.shrunk(p, [] { return true; })), hs::input::to_text(p));
  // Not strictly fewer edges: the input found may already be as small as it can get.
  EXPECT_LE(hunt.shrunk(p, [] { return false; }).edges.size(), p.edges.size());
}

TEST(Hunt, MinNAndMinKHoldWhileShrinking) {
  for (const char* variant : {"gatescan-capped", "gatescan-fewest", "cheapfirst", "hopheap-total"}) {
    SCOPED_TRACE(variant);
    // Both floors lie above the smallest input, n 1 and k 0, so a shrinker that forgot them would
    // be free to go below.
    const RunResult r = hopsuite({"hunt", variant, "--compare", "tokens", "--min-n", "4", "--min-k", "2"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const hs::input::Problem p = parse(minimal_input(r.out));
    EXPECT_GE(p.n, 4);
    EXPECT_GE(p.k, 2);
    EXPECT_NE(r.out.find("confirmed by the executables"), std::string::npos);
  }
}

TEST(Hunt, OutWritesOnlyANewFile) {
  TempDir dir;
  const std::string file = dir / "found.in";
  const RunResult r = hopsuite({"hunt", "cheapfirst", "--compare", "tokens", "--out", file});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(file), minimal_input(r.out));
  EXPECT_NE(r.out.find("written to " + file + "\n"), std::string::npos);

  // An existing file, the setter's or not, is refused before any search.
  spit(dir / "mine.in", "setter's own\n");
  // The first name is the file hunt itself has just written, the second one it has no part in.
  // Both must keep their bytes, and the empty output shows that no search was reported.
  for (const std::string& taken : {file, dir / "mine.in"}) {
    const std::string before = slurp(taken);
    const RunResult again = hopsuite({"hunt", "cheapfirst", "--compare", "tokens", "--out", taken});
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "hopsuite: hunt: --out: " + taken +
                             " already exists; a new file is never written over another, name a new one\n");
    EXPECT_EQ(slurp(taken), before);
  }
  const RunResult nowhere = hopsuite({"hunt", "cheapfirst", "--out", dir / "no/such/folder.in"});
  EXPECT_EQ(nowhere.status, 2);
  // The slash binds tighter than the plus, so the path is joined first and then appended to the
  // text. The message names the missing folder, not the file asked for.
  EXPECT_NE(nowhere.err.find("no folder " + dir / "no/such"), std::string::npos) << nowhere.err;
  // Nothing else was left in the folder: no temporary files.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  // The two are found.in and mine.in. The iterator counts folders as well, so a folder "no" made
  // on the way to the refused path would show up here.
  EXPECT_EQ(files, 2u);
}

TEST(Hunt, BadRequestsAreClearErrors) {
  struct Row {
    std::vector<std::string> args;
    std::string fragment;
  };
  // Some rows sit just past a limit: 100000000000000000000 is above the largest 64-bit seed, and a
  // seed of -1 must be refused rather than wrap around to that largest value. The lexorders row
  // passes the limit the user gave, since 11 is below 30, but not the solver's own of 9.
  const std::vector<Row> rows = {
      {{"hunt", "hopheap"}, "hopheap is the reference"},
      {{"hunt", "nosuch"}, "unknown program \"nosuch\"; one of: hopheap, hopsweep"},
      {{"hunt", "cheapfirst", "--max-weight", "1073741823"}, "below INF"},
      {{"hunt", "cheapfirst", "--min-weight", "5", "--max-weight", "2"}, "--min-weight is above --max-weight"},
      {{"hunt", "cheapfirst", "--compare", "bytes"}, "--compare"},
      {{"hunt"}, "program"},
      {{"hunt", "cheapfirst", "--min-n", "9", "--max-n", "8"}, "--min-n and --min-k must not exceed the largest n, 8"},
      {{"hunt", "lexorders", "--min-k", "11", "--max-n", "30"}, "the largest n, 9 for lexorders"},
      {{"hunt", "cheapfirst", "--seconds", "nan"}, "'nan' is not a number of seconds (0 or more"},
      {{"hunt", "cheapfirst", "--seconds", "-1"}, "'-1' is not a number of seconds"},
      {{"hunt", "cheapfirst", "--seed", "-1"}, "'-1' is not a seed: a whole number from 0 to 18446744073709551615"},
      {{"hunt", "cheapfirst", "--seed", "100000000000000000000"}, "is not a seed"},
      {{"hunt", "cheapfirst", "--max-weight", "1e400"}, "'1e400' is not a whole number from -2147483648 to 2147483647"},
  };
  for (const Row& row : rows) {
    const RunResult r = hopsuite(row.args);
    // The trace is set after the run because its text is the error itself, which tells the rows
    // apart when one fails.
    SCOPED_TRACE(r.err);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(row.fragment), std::string::npos);
  }
}


// --- A setter's solution, and --into.

namespace fs = std::filesystem;
namespace input = hopsuite::input;

std::string fixture(const std::string& name) { return source_path("tests/hopsuite/fixtures/solutions/" + name); }

// Every file under `root`, by its path relative to it, with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  // Two snapshots are equal when the same paths hold the same bytes, so one comparison catches
  // files added, removed and changed. Paths are relative, so the location of the temporary folder
  // does not matter. Folders themselves are not recorded.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = slurp(e.path());
  }
  return files;
}

// The tests let hunt write into a copy, so the examples and fixtures in the source tree stay as
// they are. The name matters too, since a folder written beside the package is named after it.
fs::path copy_of(const TempDir& dir, const std::string& source, const std::string& name) {
  const fs::path to = dir.path() / name;
  fs::copy(source_path(source), to, fs::copy_options::recursive);
  return to;
}

// What "minimal input (n = .., m = ..; shrunk from n = .., m = .., k = ..)" says of both inputs.
std::pair<hs::input::Problem, std::size_t> minimal_and_original_m(const std::string& out) {
  const auto from = out.find("shrunk from n = ");
  // Searching on from "shrunk from" skips the m of the minimal input, which comes first. In
  // "shrunk from n = 5, m = 12, k = 3" the four characters "m = " are stepped over and stoul stops
  // at the comma, giving 12. Without that phrase the result is 0 and nothing is read.
  const auto m = out.find("m = ", from);
  return {parse(minimal_input(out)), from == std::string::npos ? 0 : std::stoul(out.substr(m + 4))};
}

TEST(HuntSolution, FindsAWrongSolutionsFaultAndAddsTheTestToTheGroup) {
  TempDir dir;
  const fs::path package = copy_of(dir, "examples/package", "package");
  const auto before = snapshot(package);
  const std::string wrong = fixture("wrong.cpp");
  const RunResult r = hopsuite({"hunt", wrong, "--seconds", "20", "--into", package, "--group", "secret/group1"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(wrong + " against hopheap (compare: tokens, seed 1): differs on test "), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" tests a second\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("hopheap's answer confirmed by its executable in "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("added to " + package.string() +
                       ": data/secret/group1/04.in and data/secret/group1/04.ans (described in "
                       "data/secret/group1/04.yaml), killing " + wrong + "\n"),
            std::string::npos)
      << r.out;

  // Shrunk, within the group's bounds (n <= 10, every weight 1), and hopheap's answer beside it.
  const auto [minimal, original_m] = minimal_and_original_m(r.out);
  EXPECT_LE(minimal.edges.size(), original_m);
  const std::string input = slurp(package / "data/secret/group1/04.in");
  EXPECT_EQ(input, minimal_input(r.out));
  // The group's limits are spelled out here instead of being read from the package, so this check
  // does not rely on hunt having understood them.
  EXPECT_EQ(hopsuite({"check", "--max-n", "10", "--min-weight", "1", "--max-weight", "1", "--strict"}, input).status, 0)
      << input;
  EXPECT_EQ(slurp(package / "data/secret/group1/04.ans"), run_process(program_path("hopheap"), {}, input).out);
  EXPECT_NE(slurp(package / "data/secret/group1/04.yaml").find("kills " + wrong + " (added by hopsuite hunt)"),
            std::string::npos);
  // The wrong solution answers otherwise on it: the line it got is not hopheap's.
  EXPECT_NE(r.out.find("\nhopheap:"), std::string::npos);

  // Every old file as it was; three new ones.
  auto after = snapshot(package);
  for (const char* added : {"data/secret/group1/04.in", "data/secret/group1/04.ans", "data/secret/group1/04.yaml"}) {
    // Erasing returns 1 only if the key was there, so this proves that the file exists and also
    // takes it out; what remains must then equal the snapshot from before.
    EXPECT_EQ(after.erase(added), 1u) << added;
  }
  EXPECT_EQ(after, before);

  // The package audits with the new test in its group, valid.
  const RunResult audit = hopsuite({"audit", package});
  // Status 2 alone is ruled out: the audit may have other things to say about the package, and the
  // lines below check what concerns the new test.
  EXPECT_NE(audit.status, 2) << audit.out << audit.err;
  EXPECT_NE(audit.out.find("secret/group1/04"), std::string::npos) << audit.out;
  EXPECT_NE(audit.out.find("problems per test: none\n"), std::string::npos) << audit.out;  // valid, answer right

  // Audited with the wrong solution filed as such, the new test is among those it fails.
  // Its row (by its file name, the only one of that name) read whole.
  const RunResult judged = hopsuite({"audit", package, "--wide", "--solution", wrong + "=wrong_answer"});
  const std::size_t at = judged.out.find("\n  wrong.cpp  ");
  ASSERT_NE(at, std::string::npos) << judged.out;
  // The match begins at the newline before the row, so the row starts one further on and its
  // length leaves out both newlines. Reading just this row keeps a test name in another solution's
  // row from satisfying the checks.
  const std::string verdict = judged.out.substr(at + 1, judged.out.find('\n', at + 1) - at - 1);
  EXPECT_NE(verdict.find("as expected (wrong_answer), WA on "), std::string::npos) << judged.out;
  EXPECT_NE(verdict.find("secret/group1/04"), std::string::npos) << judged.out;
}

// Against a setter's solution hunt compares as the audit does: a missing
// line end alone is no finding, unless bytes are asked for.
TEST(HuntSolution, ComparesTokensUnlessExactIsAsked) {
  TempDir dir;
  const std::string solution = fixture("no_line_end.py");
  const std::string out = (dir.path() / "found.in").string();
  const RunResult tokens = hopsuite({"hunt", solution, "--tests", "300", "--out", out});
  EXPECT_EQ(tokens.status, 1) << tokens.out << tokens.err;
  EXPECT_NE(tokens.out.find("no difference found: " + solution + " against hopheap (compare: tokens, seed 1), 300 tests"),
            std::string::npos)
      << tokens.out;
  // --out was given, but without a finding there is nothing to write, so the file must not appear,
  // not even empty.
  EXPECT_FALSE(fs::exists(out));

  const RunResult exact = hopsuite({"hunt", solution, "--compare", "exact", "--tests", "300", "--no-confirm"});
  EXPECT_EQ(exact.status, 0) << exact.out << exact.err;
  // The solution leaves out the line end on any answer, so under exact bytes the very first test
  // already differs.
  EXPECT_NE(exact.out.find(solution + " against hopheap (compare: exact bytes, seed 1): differs on test 1\n"),
            std::string::npos)
      << exact.out;
  EXPECT_NE(exact.out.find("note: the two differ only in whitespace (the line end)"), std::string::npos) << exact.out;
}

TEST(HuntSolution, RightSolutionsShowNoDifferenceAndTheSpeed) {
  for (const char* name : {"right.cpp", "right.py"}) {
    SCOPED_TRACE(name);
    const RunResult r = hopsuite({"hunt", fixture(name), "--seconds", "2"});
    // Status 1 is the good result here: the time ran out with no difference. One solution is
    // compiled and one is a script, so both ways of running a setter's solution are covered.
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("no difference found: " + fixture(name) + " against hopheap (compare: tokens, seed 1), "),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" tests a second\n"), std::string::npos) << r.out;
  }
}

TEST(HuntSolution, AFailedRunDiffersAndTheReportSaysWhatItDid) {
  const std::string crasher = fixture("crasher.cpp");
  const RunResult r = hopsuite({"hunt", crasher, "--seconds", "20"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(minimal_input(r.out), "1 0 0\n");  // it fails on every input: the smallest one
  // A crash has no answer to compare, so the report gives the way the run ended in its place.
  // Signal 6 is SIGABRT on Linux, what abort() raises.
  EXPECT_NE(r.out.find("\n" + crasher + ": crash: killed by signal 6"), std::string::npos) << r.out;
}

// A run that --seconds cut short is no timeout of the solution's own.
TEST(HuntSolution, TheDeadlineEndsARunWithoutCallingItATimeout) {
  // It answers right after 3 s of CPU time: a run held to --timeout alone would end after the deadline.
  hopsuite({"hunt", fixture("sleeper.cpp"), "--tests", "1", "--timeout", "0.1"});  // compiled and cached first
  const auto start = std::chrono::steady_clock::now();
  // The 5 seconds of --timeout leave the solution room to finish, so the 2 seconds of --seconds
  // are what cuts the run. Counted as a timeout, that run would be a difference and give status 0;
  // waiting for the answer would take 3 seconds and miss the 2.9 allowed below.
  const RunResult r = hopsuite({"hunt", fixture("sleeper.cpp"), "--seconds", "2", "--timeout", "5"});
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.9);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("no difference found: "), std::string::npos) << r.out;
}

TEST(HuntSolution, IntoAFlatFolderTakesTheNextFreeNames) {
  TempDir dir;
  const fs::path flat = dir.path() / "tests";
  // A plain folder of .in and .ans files with no groups. The two pairs take 01 and 02, so the new
  // pair must be 03, and no .yaml is written beside it.
  fs::create_directory(flat);
  fs::copy(source_path("examples/typical.in"), flat / "01.in");
  fs::copy(source_path("examples/typical.ans"), flat / "01.ans");
  fs::copy(source_path("examples/planted.in"), flat / "02.in");
  fs::copy(source_path("examples/planted.ans"), flat / "02.ans");
  const auto before = snapshot(flat);
  const RunResult r = hopsuite({"hunt", "cheapfirst", "--compare", "tokens", "--into", flat});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("confirmed by the executables in "), std::string::npos);
  EXPECT_NE(r.out.find("added to " + flat.string() + ": 03.in and 03.ans, killing cheapfirst\n"), std::string::npos)
      << r.out;
  auto after = snapshot(flat);
  const std::string input = after["03.in"];
  // Had 03.in been missing, the lookup above would have put an empty text under that key, and this
  // comparison with the printed input would fail.
  EXPECT_EQ(input, minimal_input(r.out));
  EXPECT_EQ(after["03.ans"], run_process(program_path("hopheap"), {}, input).out);
  after.erase("03.in");
  after.erase("03.ans");
  EXPECT_EQ(after, before);
}

TEST(HuntSolution, IntoAPolygonPackageWritesBesideItAndPrintsTheTestLine) {
  TempDir dir;
  const fs::path package = copy_of(dir, "tests/hopsuite/fixtures/polygon", "polygon");
  const auto before = snapshot(package);
  const RunResult r = hopsuite({"hunt", fixture("wrong.cpp"), "--seconds", "20", "--into", package, "--group", "2"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The package has its own list of tests in problem.xml, so hunt leaves it alone: it writes to a
  // sibling folder and prints the line to add, with the group asked for and that group's points.
  EXPECT_NE(r.out.find("added to " + package.string() + ": ../polygon-hopsuite-1/tests/06 and "
                       "../polygon-hopsuite-1/tests/06.a, killing " + fixture("wrong.cpp") + "\n"
                       "  copy it into the package as tests/06 and add to problem.xml as test 6: "
                       "<test method=\"manual\" group=\"2\" points=\"30\"/>\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(snapshot(package), before);  // problem.xml and every test untouched
  const fs::path side = dir.path() / "polygon-hopsuite-1";
  EXPECT_EQ(slurp(side / "tests/06"), minimal_input(r.out));
  EXPECT_EQ(slurp(side / "tests/06.a"), run_process(program_path("hopheap"), {}, slurp(side / "tests/06")).out);
  // Just the test and its answer: any other file in the proposal would raise the count.
  EXPECT_EQ(snapshot(side).size(), 2u);

  // A second proposal numbers after the first: following both adds two tests.
  const auto first = snapshot(side);
  // The package still lacks test 6, so counting its own tests would propose 06 again. The folder
  // of the first proposal must be taken into account to reach 07, and a new folder, numbered 2,
  // must leave the first untouched.
  const RunResult again = hopsuite({"hunt", fixture("wrong.cpp"), "--seconds", "20", "--into", package, "--group", "1"});
  ASSERT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_NE(again.out.find(": ../polygon-hopsuite-2/tests/07 and ../polygon-hopsuite-2/tests/07.a, killing "),
            std::string::npos)
      << again.out;
  EXPECT_NE(again.out.find("add to problem.xml as test 7: <test method=\"manual\" group=\"1\" points=\"10\"/>\n"),
            std::string::npos)
      << again.out;
  EXPECT_EQ(snapshot(side), first);
  EXPECT_EQ(snapshot(dir.path() / "polygon-hopsuite-2").size(), 2u);
}

// Each refused before any test runs, nothing written.
TEST(HuntSolution, IntoRefusesWhatItCannotFill) {
  TempDir dir;
  const fs::path package = copy_of(dir, "examples/package", "package");
  // A group whose validator allows n up to 3. Asking for k of 4 or more there leaves nothing to
  // draw, since k goes no higher than n.
  fs::create_directories(package / "data/secret/tiny");
  spit(package / "data/secret/tiny/test_group.yaml", "input_validator_args: --max-n 3\n");
  spit(package / "data/secret/tiny/01.in", "1 0 0\n");
  spit(package / "data/secret/tiny/01.ans", "0\n");
  // Taken after the extra group is made, so the comparison at the end covers that group too.
  const auto before = snapshot(package);
  struct Row {
    std::vector<std::string> args;
    std::string fragment;
  };
  const std::string wrong = fixture("wrong.cpp");
  const std::vector<Row> rows = {
      {{"hunt", wrong, "--into", package, "--group", "nosuch"}, "--into: no group nosuch in the package"},
      {{"hunt", wrong, "--into", package}, "--into: data/secret holds groups: name the one"},
      {{"hunt", wrong, "--into", package, "--group", "tiny", "--min-k", "4"}, "--into: the bounds of group secret/tiny"},
      {{"hunt", wrong, "--into", package, "--group", "group1", "--min-weight", "2"}, "leave none of the weights asked for"},
      {{"hunt", wrong, "--group", "group1"}, "--group requires --into"},
      {{"hunt", wrong, "--into", package, "--group", "sample"},
       "--into: --group sample: sample tests are shown in the problem statement; add --yes"},
      {{"hunt", wrong, "--into", package, "--yes"}, "--yes requires --group"},
      {{"hunt", "nosuch.cpp"}, "nosuch.cpp"},
  };
  for (const Row& row : rows) {
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = hopsuite(row.args);
    SCOPED_TRACE(r.err);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(row.fragment), std::string::npos);
    // No row sets a time or a number of tests, so a request that slipped through to a search would
    // be likely to show here as well as in the status.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10);
  }
  EXPECT_EQ(snapshot(package), before);
}

}  // namespace
}  // namespace hop::test
