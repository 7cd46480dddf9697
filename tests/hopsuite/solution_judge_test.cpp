// The judge on setters' solutions: each run's verdict, the expectation
// rules (each rule, each way to miss it) and the time limit with its
// margins, on reports with hand-set outcomes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hopsuite/audit/audit.hpp"
#include "hopsuite/render/report.hpp"
#include "hopsuite/render/words.hpp"
#include "suite_util.hpp"

namespace hopsuite {
namespace {

using audit::Judged;

// 7 is the answer (1->2->3).
const std::string kTypical = "3 2 2\n1 2 5\n2 3 7\n";

// What one solution did on one test.
struct Did {
  // A default Did equals ac(): the right answer to kTypical in 0.1 s, below both limits the tests
  // set here (1.0 and 2.0 s), so a run goes over the limit only when a case asks for it.
  OutcomeKind kind = OutcomeKind::answer;
  std::string out = "7\n";
  double cpu = 0.1;
};

// The output stays right whatever `cpu` is, so ac(2.5) under a limit of 2.0 s shows that the time
// alone turns an AC into a TLE.
Did ac(double cpu = 0.1) { return {OutcomeKind::answer, "7\n", cpu}; }
Did wa(double cpu = 0.1) { return {OutcomeKind::answer, "8\n", cpu}; }
Did rte() { return {OutcomeKind::crash, "", 0.1}; }
// The timeout kind and the 5 s agree: the time is over every limit set in these tests too.
Did tle() { return {OutcomeKind::timeout, "", 5}; }
// Shown as MLE when a run is named by itself, but counted as RTE when held against run_time_error.
Did mle() { return {OutcomeKind::memory_limit, "", 0.1}; }

Outcome outcome_of(const Did& d) {
  Outcome o;
  o.kind = d.kind;
  o.out = d.out;
  o.cpu_seconds = d.cpu;
  // Wall time is set equal to CPU time, as if the program never slept, so no case here depends on
  // a gap between the two.
  o.seconds = d.cpu;
  return o;
}

// One valid test per entry of `did`, every program run in memory, and one solution.
audit::Report report_of(std::string_view expected, const std::vector<Did>& did, std::optional<double> limit = {}) {
  audit::Report r;
  r.time.seconds = limit;
  // Set even when `limit` is empty; it is `seconds` being empty that means there is no limit.
  r.time.from = audit::TimeFrom::option;
  audit::SolutionVerdict v;
  v.name = "mine.cpp";
  // `expected` must be a name that expectation_named knows, since the result is dereferenced at
  // once.
  v.expected = *solutions::expectation_named(expected);
  r.solutions.push_back(v);
  const audit::Runner run = audit::in_memory();
  for (std::size_t i = 0; i < did.size(); ++i) {
    audit::TestRecord t;
    // Names for nine tests at most, so `did` may hold no more than nine entries; the longest list
    // here has eight. Entry i gets the name of position i + 1, which is why the second outcome of
    // a case shows up as "02" in the expected texts.
    static const char* const kNames[] = {"01", "02", "03", "04", "05", "06", "07", "08", "09"};
    const std::string name = kNames[i];
    t.files = {name, name + ".in", name + ".ans"};
    audit::validate(t, kTypical, {});
    t.answer_bytes = "7\n";
    // One run per program, in the order of all_programs(), so a program's index there is also its
    // index in `runs`. The tests below look runs up that way.
    for (const auto& p : hop::solvers::all_programs()) t.runs.push_back({.outcome = run(p, audit::Input{kTypical, {}})});
    // Runs stand in the order of r.solutions; with one solution, its run is solution_runs[0] in
    // each test.
    t.solution_runs.push_back({.outcome = outcome_of(did[i])});
    r.tests.push_back(std::move(t));
  }
  // Comes last because it reads the tests, runs and limit filled in above and from them sets each
  // run's verdict, whether the solution met its expectation, the time margins and the exit status.
  audit::judge(r);
  return r;
}

TEST(SolutionJudge, EachRunGetsAJudgeVerdict) {
  const audit::Report r = report_of("brute_force",
                                    {ac(), wa(), rte(), tle(), mle(), {OutcomeKind::output_too_large, "", 0.1},
                                     {OutcomeKind::failure, "", 0.1}, ac(1.5)},
                                    1.0);
  // In the order of the outcomes above. A failure reads RTE just as a crash does, and the last run
  // answers right but took 1.5 s against a limit of 1.0 s, hence TLE.
  const std::vector<std::string> want = {"AC", "WA", "RTE", "TLE", "MLE", "OLE", "RTE", "TLE"};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(hopsuite::render::judged_name(r.tests[i].solution_runs[0].judged), want[i]) << i;
  }
  // The fifteen get verdicts too: hopheap is AC, a killed variant WA.
  EXPECT_EQ(r.tests[0].runs[reference_index()].judged, Judged::accepted);
  // program_named points into the storage of all_programs(), so subtracting its start gives the
  // program's index, which `runs` shares.
  const std::size_t total = static_cast<std::size_t>(program_named("hopheap-total") - hop::solvers::all_programs().data());
  EXPECT_EQ(r.tests[0].runs[total].judged, Judged::wrong_answer);
}

// The package's checker gives a solution's verdict unless a limit overrules
// it; its word is shown only beside a verdict it gave and that needs a word.
TEST(SolutionJudge, TheCheckersWordStandsOnlyWhereNoLimitOverrulesIt) {
  struct Case {
    std::string what;
    Did did;
    std::optional<Judged> said;  // none: no checker judged the answer
    std::string judged;
    bool its_verdict;
    std::string word;
  };
  // All run under a limit of 1.0 s, so 0.1 s leaves the checker's verdict standing and 2.5 s
  // overrules it. In the second case the output is right, so JE can only have come from the
  // checker. The last has no checker, and WA comes from comparing the output with the answer.
  const std::vector<Case> cases = {
      {"a wrong answer", wa(), Judged::wrong_answer, "WA", true, "expected 7"},
      {"the checker failed", ac(), Judged::judge_error, "JE", true, "expected 7"},
      {"accepted: nothing to explain", ac(), Judged::accepted, "AC", true, ""},
      {"a wrong answer over the limit", wa(2.5), Judged::wrong_answer, "TLE", false, ""},
      {"accepted over the limit", ac(2.5), Judged::accepted, "TLE", false, ""},
      {"no checker", wa(), std::nullopt, "WA", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    audit::Report r = report_of("accepted", {c.did}, 1.0);
    if (c.said) r.tests[0].solution_runs[0].checker = audit::CheckerSaid{*c.said, "expected 7"};
    // report_of has already judged once, before the checker's word was there. Judging again must
    // replace the first verdicts, not add to them.
    audit::judge(r);
    const audit::Run& run = r.tests[0].solution_runs[0];
    EXPECT_EQ(render::judged_name(run.judged), c.judged);
    EXPECT_EQ(audit::checker_gave_verdict(run), c.its_verdict);
    EXPECT_EQ(render::checker_word(run), c.word);
  }
}

TEST(SolutionJudge, ExpectationsAreMetOrMissedByTheFirstTestThatShowsIt) {
  struct Case {
    std::string what;
    std::string expected;
    std::vector<Did> did;
    bool met;
    std::string text;  // as the report says it
  };
  // The limit is 2.0 s for all of these. A verdict outside the permitted set misses even when the
  // wanted one was seen: {tle(), wa()} under time_limit_exceeded is a miss on 02. With several
  // such verdicts the first test is named, so {ac(), wa(), rte()} under accepted says WA on 02 and
  // leaves out 03. An expectation that is met lists each test that shows it, as "02 03" for
  // brute_force.
  const std::vector<Case> cases = {
      {"accepted, AC everywhere", "accepted", {ac(), ac()}, true, "as expected (accepted)"},
      {"accepted, a WA", "accepted", {ac(), wa(), rte()}, false, "MISSED accepted: WA on 02 (permitted AC)"},
      {"accepted, a crash", "accepted", {rte(), wa()}, false, "MISSED accepted: RTE on 01 (permitted AC)"},
      {"accepted, over the limit", "accepted", {ac(), ac(2.5)}, false, "MISSED accepted: TLE on 02 (permitted AC)"},
      {"wrong_answer, AC and WA", "wrong_answer", {ac(), wa()}, true,
       "as expected (wrong_answer), WA on 02"},
      {"wrong_answer, never WA", "wrong_answer", {ac(), ac()}, false, "MISSED wrong_answer: never WA"},
      {"wrong_answer, a crash too", "wrong_answer", {wa(), rte()}, false, "MISSED wrong_answer: RTE on 02 (permitted AC, WA)"},
      {"time_limit_exceeded, TLE and AC", "time_limit_exceeded", {ac(), tle()}, true,
       "as expected (time_limit_exceeded), TLE on 02"},
      {"time_limit_exceeded, never TLE", "time_limit_exceeded", {ac(), ac()}, false,
       "MISSED time_limit_exceeded: never TLE"},
      {"time_limit_exceeded, a crash", "time_limit_exceeded", {tle(), rte()}, false,
       "MISSED time_limit_exceeded: RTE on 02 (permitted AC, TLE)"},
      {"time_limit_exceeded, a WA", "time_limit_exceeded", {tle(), wa()}, false,
       "MISSED time_limit_exceeded: WA on 02 (permitted AC, TLE)"},
      {"run_time_error, a crash", "run_time_error", {ac(), rte()}, true,
       "as expected (run_time_error), RTE on 02"},
      {"run_time_error, out of memory counts", "run_time_error", {mle()}, true,
       "as expected (run_time_error), RTE on 01"},
      {"run_time_error, never RTE", "run_time_error", {ac(), ac()}, false,
       "MISSED run_time_error: never RTE"},
      {"run_time_error, a TLE", "run_time_error", {rte(), tle()}, false,
       "MISSED run_time_error: TLE on 02 (permitted AC, RTE)"},
      {"run_time_error, a WA", "run_time_error", {rte(), wa()}, false, "MISSED run_time_error: WA on 02 (permitted AC, RTE)"},
      {"brute_force, AC TLE RTE", "brute_force", {ac(), tle(), rte()}, true,
       "as expected (brute_force), RTE or TLE on 02 03"},
      {"brute_force, always AC", "brute_force", {ac(), ac()}, false, "MISSED brute_force: never RTE or TLE"},
      {"brute_force, a WA", "brute_force", {ac(), wa()}, false, "MISSED brute_force: WA on 02 (permitted AC, RTE, TLE)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const audit::Report r = report_of(c.expected, c.did, 2.0);
    EXPECT_EQ(r.solutions[0].met, c.met);
    EXPECT_EQ(render::solution_text(r.solutions[0]), c.text);
    // A miss must also reach the exit status and the table's closing line, not just the solution's
    // own text.
    if (!c.met) {
      EXPECT_EQ(r.exit_status, 1);
      EXPECT_NE(render::table(r).find("solutions miss their expected verdict (mine.cpp)"), std::string::npos);
    }
  }
}

TEST(SolutionJudge, TheTimeLimitIsHeldToItsMargins) {
  // Slowest accepted 0.7 s: x2 = 1.4 > 1 s; the limit suggested is 2 s.
  audit::Report r = report_of("accepted", {ac(0.2), ac(0.7)}, 1.0);
  EXPECT_EQ(r.time.slowest, "mine.cpp");
  EXPECT_EQ(r.time.slowest_test, "02");
  EXPECT_FALSE(r.time.margin_ok);
  ASSERT_TRUE(r.time.suggested);
  // 0.7 x 2 = 1.4, rounded up to a whole second.
  EXPECT_DOUBLE_EQ(*r.time.suggested, 2.0);
  EXPECT_TRUE(r.solutions[0].met) << "a margin is a warning, not a fault";
  const std::string table = render::table(r);
  EXPECT_EQ(table.find("solutions miss"), std::string::npos) << table;
  EXPECT_NE(table.find("WARNING: the slowest accepted run x 2.0 = 1.4 s exceeds the time limit"), std::string::npos)
      << table;

  // A time_limit_exceeded solution at 1.2 s: TLE at 1 s, not at 1.5 s.
  audit::Report slow = report_of("time_limit_exceeded", {ac(0.1), ac(1.2)}, 1.0);
  // 1.2 s is over the limit of 1.0 s, so the run is TLE and the expectation is met. It is still
  // under 1.0 x 1.5 = 1.5 s, so the solution is listed as not clearly slow, and as sensitive
  // because its verdict would change within that margin.
  EXPECT_TRUE(slow.solutions[0].met);
  EXPECT_EQ(slow.time.not_clearly_slow, std::vector<std::string>{"mine.cpp"});
  EXPECT_EQ(slow.time.sensitive, std::vector<std::string>{"mine.cpp"});
  EXPECT_TRUE(slow.time.stand_ins) << "no accepted solution: hopheap and hopsweep stand in";

  // No limit: no TLE by CPU time, whatever the time.
  audit::Report none = report_of("accepted", {ac(30)});
  EXPECT_EQ(none.tests[0].solution_runs[0].judged, Judged::accepted);
  EXPECT_TRUE(none.solutions[0].met);
  ASSERT_TRUE(none.time.suggested);
  // 30 x 2 = 60, already a whole second. A limit is suggested even where none was set.
  EXPECT_DOUBLE_EQ(*none.time.suggested, 60.0);
}

// End to end: the JSON document of an audit with a wrong solution expected
// to be accepted, under a time limit, through the real executable.
TEST(SolutionJudge, TheDocumentHoldsVerdictsSolutionsAndTheTimeLimit) {
  namespace fs = std::filesystem;
  using nlohmann::json;
  hop::test::TempDir dir, cache;
  const std::string tests = dir / "tests";
  fs::copy(hop::test::source_path("examples"), tests, fs::copy_options::recursive);
  // Beside the tests folder, not in it, so the report is not among the files being audited.
  const std::string report = dir / "audit.json";
  // A cache of its own: the compiled solution lands in the test's folder.
  hop::test::RunOptions options;
  options.timeout_seconds = 300;
  // Going through env sets the cache folder for the child process alone and leaves this test's own
  // environment as it was.
  const hop::test::RunResult r = hop::test::run_process(
      "/usr/bin/env",
      {"XDG_CACHE_HOME=" + cache.path().string(), hop::test::program_path("hopsuite"), "audit", tests, "--solution",
       hop::test::source_path("tests/hopsuite/fixtures/solutions/wrong.cpp") + "=accepted", "--time-limit", "1",
       "--json", report},
      "", options);
  // Status 1 is an audit that ran and found a fault, here the missed expectation; anything else
  // leaves no document worth reading, so the test stops.
  ASSERT_EQ(r.status, 1) << r.out << r.err;
  const json doc = json::parse(hop::test::slurp(report));

  ASSERT_EQ(doc["solutions"].size(), 1u);
  const json& solution = doc["solutions"][0];
  EXPECT_EQ(solution["expected"], "accepted");
  EXPECT_EQ(solution["met"], false);
  // The first test whose verdict is not AC shows the miss, and the text names it.
  std::string first, seen;
  for (const json& t : doc["tests"]) {
    ASSERT_EQ(t["solution_runs"].size(), 1u);
    const json& run = t["solution_runs"][0];
    EXPECT_EQ(run["solution"], solution["name"]);
    ASSERT_TRUE(run["verdict"].is_string()) << run;
    EXPECT_TRUE(run["cpu_seconds"].is_number());
    EXPECT_TRUE(run["retimed"].is_boolean());
    // Keeps only the first verdict other than AC. Tests must stand in the document in the order
    // the judge took them, or `first` would differ from "shown_by".
    if (first.empty() && run["verdict"] != "AC") {
      first = t["name"];
      seen = run["verdict"];
    }
  }
  // Empty would mean wrong.cpp was right on every test, and the comparisons below would have
  // nothing to check.
  ASSERT_FALSE(first.empty()) << doc.dump(1);
  EXPECT_EQ(solution["shown_by"], first);
  EXPECT_EQ(solution["text"], "MISSED accepted: " + seen + " on " + first + " (permitted AC)");
  EXPECT_NE(r.out.find(solution["text"].get<std::string>()), std::string::npos) << r.out;

  // Every run of the fifteen has a verdict, except where the run says nothing.
  std::size_t runs = 0;
  for (const json& t : doc["tests"]) {
    ASSERT_EQ(t["runs"].size(), hop::solvers::all_programs().size());
    for (const json& run : t["runs"]) {
      SCOPED_TRACE(t["name"].get<std::string>() + " x " + run["program"].get<std::string>());
      // The verdict must be null in exactly these cases: a verdict on a run that says nothing
      // fails, and so does a missing one on a run that says something.
      const bool says_nothing = run["cell"] == "not held" || run["cell"] == "invalid" || run["outcome"] == "not run";
      EXPECT_EQ(run["verdict"].is_null(), says_nothing) << run;
      if (!says_nothing) {
        // JE is left out on purpose of this list: a judge error on a bundled example fails the
        // test.
        EXPECT_TRUE(run["verdict"] == "AC" || run["verdict"] == "WA" || run["verdict"] == "RTE" ||
                    run["verdict"] == "TLE" || run["verdict"] == "MLE" || run["verdict"] == "OLE")
            << run;
      }
      if (run["program"] == "hopheap") {
        EXPECT_EQ(run["verdict"], "AC");
      }
      EXPECT_TRUE(run["cpu_seconds"].is_number());
      EXPECT_TRUE(run["retimed"].is_boolean());
      ++runs;
    }
  }
  // Without this, a document with no tests would pass the loop unchecked.
  EXPECT_GT(runs, 0u);

  const json& limit = doc["time_limit"];
  EXPECT_EQ(limit["seconds"], 1.0);
  EXPECT_EQ(limit["from"], "--time-limit");
  // The factors used when the package sets none: the slowest accepted run x 2 must fit in the
  // limit, and a slow solution should pass the limit x 1.5.
  EXPECT_EQ(limit["ac_to_time_limit"], 2.0);
  EXPECT_EQ(limit["time_limit_to_tle"], 1.5);
  // The solution is meant to be accepted: its runs set the pace, not hopheap's.
  EXPECT_EQ(limit["stand_ins"], false);
  ASSERT_TRUE(limit["slowest"].is_object()) << limit;
  // The solution counts here by its expectation, although it missed it.
  EXPECT_EQ(limit["slowest"]["program"], solution["name"]);
  EXPECT_TRUE(limit["slowest"]["cpu_seconds"].is_number());
  EXPECT_TRUE(limit["suggested"].is_number());
  // Holds as long as the solution's slowest run stays within 0.5 s of CPU, since 0.5 x 2 = 1.
  EXPECT_EQ(limit["margin_ok"], true);
  EXPECT_EQ(doc["unsupported"], json::array());
  // The document repeats the status the process itself ended with.
  EXPECT_EQ(doc["exit_status"], 1);
}

}  // namespace
}  // namespace hopsuite
