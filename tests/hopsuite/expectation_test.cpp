// Expectations as the package formats define them: the default folders
// and the Polygon tags on every pattern of verdicts, globs over
// submissions, submissions.yaml in a 2025-09 package audited end to end,
// the legacy and inferred time limits, and the faults of a package's timing.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "hopsuite/audit/audit.hpp"
#include "hopsuite/package/discover.hpp"
#include "hopsuite/render/report.hpp"
#include "hopsuite/render/words.hpp"
#include "hopsuite/solutions/expectation.hpp"
#include "suite_util.hpp"

namespace hop::test {
namespace {

namespace fs = std::filesystem;
namespace audit = hopsuite::audit;
namespace render = hopsuite::render;
namespace package = hopsuite::package;
namespace solutions = hopsuite::solutions;
using hopsuite::OutcomeKind;

// 7 is the answer (1->2->3).
const std::string kTypical = "3 2 2\n1 2 5\n2 3 7\n";

// What a solution did on one test: a judge's verdict, made from an outcome.
enum class Did { AC, WA, TLE, RTE, MLE, JE };

// AC and WA are the same kind of outcome and differ in their text alone, so the verdict on them
// comes from comparing it with the expected answer 7. The other four are told by their kind.
hopsuite::Outcome outcome_of(Did d) {
  hopsuite::Outcome o;
  o.kind = d == Did::TLE   ? OutcomeKind::timeout
           : d == Did::RTE ? OutcomeKind::crash
           : d == Did::MLE ? OutcomeKind::memory_limit
           : d == Did::JE  ? OutcomeKind::judge_error
                           : OutcomeKind::answer;
  o.out = d == Did::AC ? "7\n" : d == Did::WA ? "8\n" : "";
  // A timeout spends 5 s, well past the limit of 2 s that judged() sets; the rest spend 0.1 s and
  // stay under it.
  o.cpu_seconds = o.seconds = d == Did::TLE ? 5 : 0.1;
  return o;
}

// One solution expected to meet `expected`, judged on one valid test per entry of `did`.
audit::Report judged(const solutions::Expectation& expected, const std::vector<Did>& did) {
  audit::Report r;
  // The limit is fixed as if given by an option, so the verdicts do not hang on how long anything
  // really takes.
  r.time.seconds = 2.0;
  r.time.from = audit::TimeFrom::option;
  audit::SolutionVerdict v;
  v.name = "mine.cpp";
  v.expected = expected;
  r.solutions.push_back(v);
  // The project's own programs really run, in memory, while the outcomes of the solution are made
  // up. The report thus has runs of both kinds for audit::judge to work on.
  const audit::Runner run = audit::in_memory();
  for (std::size_t i = 0; i < did.size(); ++i) {
    audit::TestRecord t;
    const std::string name = "0" + std::to_string(i + 1);
    t.files = {name, name + ".in", name + ".ans"};
    audit::validate(t, kTypical, {});
    t.answer_bytes = "7\n";
    for (const auto& p : solvers::all_programs()) t.runs.push_back({.outcome = run(p, audit::Input{kTypical, {}})});
    // One entry per test, as the report holds one solution; its place in solution_runs matches its
    // place in r.solutions.
    t.solution_runs.push_back({.outcome = outcome_of(did[i])});
    r.tests.push_back(std::move(t));
  }
  // Judging comes last: a rule such as "never WA" can be settled only when the runs of all tests
  // are in the report.
  audit::judge(r);
  return r;
}

// Judges the named expectation and returns the text the audit prints for it. On the way it checks
// that the table and the exit status agree with that text. An unknown name comes back as a
// message, which then shows up in the caller's comparison.
std::string text_of(std::string_view name, const std::vector<Did>& did) {
  const std::optional<solutions::Expectation> e = solutions::expectation_named(name);
  if (!e) return "no expectation named " + std::string(name);
  const audit::Report r = judged(*e, did);
  const std::string text = hopsuite::render::solution_text(r.solutions[0]);
  // A miss fails the audit, and the table says which solution missed.
  const bool named = render::table(r).find("solutions miss their expected verdict (mine.cpp)") != std::string::npos;
  EXPECT_EQ(named, !r.solutions[0].met) << text;
  // This holds in one direction: a met expectation says nothing about the status, since an audit
  // can fail for other reasons.
  if (!r.solutions[0].met) {
    EXPECT_EQ(r.exit_status, 1) << text;
  }
  return text;
}

// The patterns of verdicts every default folder and tag is judged on.
struct Pattern {
  const char* what;
  // Entry i is the verdict on the test named 0 followed by i + 1, so in {AC, WA} the WA falls on
  // 02.
  std::vector<Did> did;
};
// The rows of the test of the default folders pair their texts with these by index. A pattern
// added, removed or moved here needs the same change in each row there.
const std::vector<Pattern> kPatterns = {
    {"all AC", {Did::AC, Did::AC}},
    {"some WA", {Did::AC, Did::WA}},
    {"some TLE", {Did::AC, Did::TLE}},
    {"some RTE", {Did::AC, Did::RTE}},
    {"TLE and RTE", {Did::TLE, Did::RTE}},
    {"WA and TLE", {Did::WA, Did::TLE}},
    {"out of memory", {Did::AC, Did::MLE}},
    {"a judge error", {Did::AC, Did::JE}},
};

// Each default folder on each pattern: met or missed, and the rule a miss broke.
TEST(Expectation, TheDefaultFoldersOnEveryPatternOfVerdicts) {
  struct Row {
    const char* folder;
    std::vector<std::string> texts;  // one per pattern, in kPatterns' order
  };
  // Two checks decide a text: a verdict outside the permitted set is a miss, and so is a required
  // verdict that does not occur. For wrong_answer, {WA, TLE} has its WA but misses by the TLE on
  // 02. When several tests offend, the first is named, so accepted reports {TLE, RTE} on 01. MLE
  // is judged as RTE yet keeps its own name in a miss, and JE is permitted by none of the folders.
  const std::vector<Row> rows = {
      {"accepted",
       {"as expected (accepted)", "MISSED accepted: WA on 02 (permitted AC)", "MISSED accepted: TLE on 02 (permitted AC)",
        "MISSED accepted: RTE on 02 (permitted AC)", "MISSED accepted: TLE on 01 (permitted AC)",
        "MISSED accepted: WA on 01 (permitted AC)", "MISSED accepted: MLE on 02 (permitted AC)",
        "MISSED accepted: JE on 02 (permitted by nothing)"}},
      {"rejected",
       {"MISSED rejected: never RTE, TLE or WA", "as expected (rejected), WA on 02", "as expected (rejected), TLE on 02",
        "as expected (rejected), RTE on 02", "as expected (rejected), RTE or TLE on 01 02",
        "as expected (rejected), TLE or WA on 01 02", "as expected (rejected), RTE on 02",
        "MISSED rejected: JE on 02 (permitted by nothing)"}},
      {"wrong_answer",
       {"MISSED wrong_answer: never WA", "as expected (wrong_answer), WA on 02",
        "MISSED wrong_answer: TLE on 02 (permitted AC, WA)", "MISSED wrong_answer: RTE on 02 (permitted AC, WA)",
        "MISSED wrong_answer: TLE on 01 (permitted AC, WA)", "MISSED wrong_answer: TLE on 02 (permitted AC, WA)",
        "MISSED wrong_answer: MLE on 02 (permitted AC, WA)", "MISSED wrong_answer: JE on 02 (permitted by nothing)"}},
      {"time_limit_exceeded",
       {"MISSED time_limit_exceeded: never TLE", "MISSED time_limit_exceeded: WA on 02 (permitted AC, TLE)",
        "as expected (time_limit_exceeded), TLE on 02", "MISSED time_limit_exceeded: RTE on 02 (permitted AC, TLE)",
        "MISSED time_limit_exceeded: RTE on 02 (permitted AC, TLE)",
        "MISSED time_limit_exceeded: WA on 01 (permitted AC, TLE)",
        "MISSED time_limit_exceeded: MLE on 02 (permitted AC, TLE)",
        "MISSED time_limit_exceeded: JE on 02 (permitted by nothing)"}},
      {"run_time_error",
       {"MISSED run_time_error: never RTE", "MISSED run_time_error: WA on 02 (permitted AC, RTE)",
        "MISSED run_time_error: TLE on 02 (permitted AC, RTE)", "as expected (run_time_error), RTE on 02",
        "MISSED run_time_error: TLE on 01 (permitted AC, RTE)", "MISSED run_time_error: WA on 01 (permitted AC, RTE)",
        "as expected (run_time_error), RTE on 02", "MISSED run_time_error: JE on 02 (permitted by nothing)"}},
      {"brute_force",
       {"MISSED brute_force: never RTE or TLE", "MISSED brute_force: WA on 02 (permitted AC, RTE, TLE)",
        "as expected (brute_force), TLE on 02", "as expected (brute_force), RTE on 02",
        "as expected (brute_force), RTE or TLE on 01 02", "MISSED brute_force: WA on 01 (permitted AC, RTE, TLE)",
        "as expected (brute_force), RTE on 02", "MISSED brute_force: JE on 02 (permitted by nothing)"}},
  };
  for (const Row& row : rows) {
    ASSERT_TRUE(solutions::is_default_folder(row.folder)) << row.folder;
    // A row of the wrong length would index past its texts in the loop below, so this stops the
    // test.
    ASSERT_EQ(row.texts.size(), kPatterns.size());
    for (std::size_t p = 0; p < kPatterns.size(); ++p) {
      SCOPED_TRACE(std::string(row.folder) + ", " + kPatterns[p].what);
      EXPECT_EQ(text_of(row.folder, kPatterns[p].did), row.texts[p]);
    }
  }
}

// Every Polygon tag: what it permits and requires, and how it judges the patterns.
TEST(Expectation, EveryPolygonTagHasItsMeaning) {
  struct Row {
    const char* tag;
    const char* permitted;
    const char* required;  // "" for none
    const char* all_ac;    // judged on two AC runs
    const char* tle_and_rte;
  };
  // A presentation error is a wrong answer under token comparison, a memory
  // limit a failed run: PE and MLE are judged as WA and RTE.
  const std::vector<Row> rows = {
      {"main", "AC", "", "as expected (main)", "MISSED main: TLE on 01 (permitted AC)"},
      {"accepted", "AC", "", "as expected (accepted)", "MISSED accepted: TLE on 01 (permitted AC)"},
      {"wrong-answer", "AC, WA", "WA", "MISSED wrong-answer: never WA",
       "MISSED wrong-answer: TLE on 01 (permitted AC, WA)"},
      {"time-limit-exceeded", "AC, RTE, TLE, WA", "TLE", "MISSED time-limit-exceeded: never TLE",
       "as expected (time-limit-exceeded), TLE on 01"},
      {"time-limit-exceeded-or-accepted", "AC, TLE", "", "as expected (time-limit-exceeded-or-accepted)",
       "MISSED time-limit-exceeded-or-accepted: RTE on 02 (permitted AC, TLE)"},
      {"time-limit-exceeded-or-memory-limit-exceeded", "AC, RTE, TLE, WA", "RTE or TLE",
       "MISSED time-limit-exceeded-or-memory-limit-exceeded: never RTE or TLE",
       "as expected (time-limit-exceeded-or-memory-limit-exceeded), RTE or TLE on 01 02"},
      {"memory-limit-exceeded", "AC, RTE, TLE, WA", "RTE", "MISSED memory-limit-exceeded: never RTE",
       "as expected (memory-limit-exceeded), RTE on 02"},
      {"presentation-error", "AC, RTE, TLE, WA", "WA", "MISSED presentation-error: never WA",
       "MISSED presentation-error: never WA"},
      {"rejected", "AC, RTE, TLE, WA", "RTE, TLE or WA", "MISSED rejected: never RTE, TLE or WA",
       "as expected (rejected), RTE or TLE on 01 02"},
      {"failed", "AC, RTE, TLE, WA", "RTE", "MISSED failed: never RTE", "as expected (failed), RTE on 02"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tag);
    const std::optional<solutions::Expectation> e = solutions::expectation_named(row.tag);
    // Fatal, as the lines below read through e; the same goes for the size of rules before
    // rules[0].
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name, row.tag);
    ASSERT_EQ(e->rules.size(), 1u);
    EXPECT_EQ(e->rules[0].tests, "");
    EXPECT_EQ(solutions::verdicts_text(e->rules[0].permitted), row.permitted);
    EXPECT_EQ(solutions::verdicts_text(e->rules[0].required, " or "), row.required);
    EXPECT_EQ(text_of(row.tag, {Did::AC, Did::AC}), row.all_ac);
    EXPECT_EQ(text_of(row.tag, {Did::TLE, Did::RTE}), row.tle_and_rte);
  }
  // The Polygon tags and the folders only: an unknown name is none of them.
  for (const char* unknown : {"ok", "wrong_answer ", "Accepted", "time-limit-exceeded-or-wrong-answer", ""}) {
    EXPECT_FALSE(solutions::expectation_named(unknown)) << unknown;
  }
  // Tags that expectation_named knows are not thereby folders: the folder is wrong_answer with an
  // underscore, the tag wrong-answer with a hyphen.
  EXPECT_FALSE(solutions::is_default_folder("main"));
  EXPECT_FALSE(solutions::is_default_folder("wrong-answer"));
}

TEST(Expectation, GlobsMatchWithinANameBracesAndParentFolders) {
  struct Case {
    const char* pattern;
    const char* path;
    bool matches;
  };
  // In the parent cases the pattern matches a leading part of the path: secret/g* covers
  // secret/group1, and so secret/group1/03 below it. It does not work the other way round, so
  // accepted/sub leaves out accepted/a.py. A pattern whose braces do not pair up matches the same
  // text letter by letter.
  for (const Case& c : std::vector<Case>{
           {"accepted/*.py", "accepted/a.py", true},
           {"accepted/*.py", "accepted/sub/a.py", false},  // '*' stays within a name
           {"*/a.py", "wrong_answer/a.py", true},
           {"accepted/{a,b}.cpp", "accepted/b.cpp", true},
           {"accepted/{a,b}.cpp", "accepted/c.cpp", false},
           {"{accepted,rejected}/x*", "rejected/x1.py", true},
           {"{a,{b,c}}/x", "c/x", true},  // nested
           {"accepted/{a,b", "accepted/{a,b", true},  // unbalanced: plain characters
           {"accepted", "accepted/sub/a.py", true},  // a parent folder matches
           {"accepted/sub", "accepted/a.py", false},
           {"secret/g*", "secret/group1/03", true},
           {"secret/g*", "sample/01", false},
       }) {
    EXPECT_EQ(solutions::glob_matches_or_parent(c.pattern, c.path), c.matches) << c.pattern << " " << c.path;
  }
}

// ---------------------------------------------------------------- packages

// Writes `bytes` at `relative` below `dir`, making the folders on the way.
void put(const TempDir& dir, const std::string& relative, const std::string& bytes) {
  // Must come first, as writing a file does not create its folders. Folders that already exist are
  // no error.
  fs::create_directories((dir.path() / relative).parent_path());
  spit(dir.path() / relative, bytes);
}

const std::string kFixture = "tests/hopsuite/fixtures/open-2025";

// The rows of the audit's table for setters' solutions, without their time and memory.
// The rows of the solutions' table (its lines between its heading and the
// blank line), each as "  NAME  VERDICT", without the time and memory.
std::vector<std::string> solution_rows(const std::string& out) {
  // Times and memory differ from run to run, so they are cut off, and column widths are dropped
  // too. What is left can be compared with fixed text.
  std::vector<std::string> rows;
  bool in_table = false;
  for (const std::string& line : lines_of(out)) {
    // The heading line switches the collecting on and is not itself a row; the first empty line
    // after it ends the table.
    if (line.rfind("  solution ", 0) == 0) {
      in_table = true;
      continue;
    }
    if (!in_table) continue;
    if (line.empty()) break;
    // "  NAME   VERDICT   0.002 s CPU  2.9 MiB": the name, then the verdict up to the time.
    const std::size_t name_end = line.find(' ', 2);
    const std::size_t verdict = line.find_first_not_of(' ', name_end);
    const std::size_t time = line.rfind(" s CPU ");
    // A line that does not have the three parts is kept whole instead of dropped, so it shows up
    // in the comparison.
    if (name_end == std::string::npos || verdict == std::string::npos || time == std::string::npos) {
      rows.push_back(line);
      continue;
    }
    // For "  right.c   as expected (accepted)   0.002 s CPU  2.9 MiB", time points just past
    // 0.002. The search backwards from there finds the blank before that number, and the text from
    // the verdict to that blank is taken. The padding left at its end goes in the next step.
    std::string text = line.substr(verdict, line.rfind(' ', time - 1) - verdict);
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back("  " + line.substr(2, name_end - 2) + "  " + text);
  }
  return rows;
}

// Gives the first line that begins with start, or an empty string when there is none, which lets a
// test also assert that a line is absent.
std::string line_starting(const std::string& out, const std::string& start) {
  for (const std::string& line : lines_of(out)) {
    if (line.rfind(start, 0) == 0) return line;
  }
  return "";
}

TEST(Expectation, SubmissionsYamlAddsRulesPerGroupAndFlagsAContradiction) {
  const package::Package f = package::discover(source_path(kFixture));
  // No limit is declared in the fixture, which is why the audit of it further down infers one from
  // the runs.
  EXPECT_FALSE(f.time_limit_seconds);
  std::vector<std::string> listed;
  for (const package::Submission& s : f.submissions) {
    // Each submission becomes one line: its path, the name of its expectation, then its rules in
    // order, with the required part added where a rule has one.
    std::string line = s.path + ": " + s.expected.name;
    for (const solutions::ExpectationRule& r : s.expected.rules) {
      line += "; " + solutions::rule_text(r, false) + (r.required.empty() ? "" : ", " + solutions::rule_text(r, true));
    }
    listed.push_back(line);
  }
  // Where a glob adds rules, they follow the folder's own. For the at_most_k.cpp of wrong_answer
  // the folder's rule is followed by those of the two groups and then by the one for sample.
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "submissions/accepted/Main.java: accepted; permitted AC",
                "submissions/accepted/right.c: accepted; permitted AC",
                "submissions/accepted/right.cpp: accepted; permitted AC",
                        "submissions/accepted/right.py: accepted; permitted AC",
                        // Named itself: its own rules replace the folder's.
                        "submissions/brute_force/crasher.cpp: submissions.yaml; permitted AC, RTE, required RTE",
                        // The brace reaches both copies; the folder's rule stays.
                        "submissions/rejected/at_most_k.cpp: submissions.yaml; permitted AC, RTE, TLE, WA, "
                        "required RTE, TLE or WA; permitted AC on secret/one_hop; permitted AC, RTE, TLE, WA on "
                        "secret/two_hops, required WA on secret/two_hops",
                        "submissions/rejected/right.py: submissions.yaml; permitted AC, RTE, TLE, WA, required RTE, "
                        "TLE or WA; permitted AC",
                        "submissions/wrong_answer/at_most_k.cpp: submissions.yaml; permitted AC, WA, required WA; "
                        "permitted AC on secret/one_hop; permitted AC, RTE, TLE, WA on secret/two_hops, required WA "
                        "on secret/two_hops; permitted AC on sample",
                    }));
  // The folder demands RTE, TLE or WA, while the added rule permits nothing but AC on all tests.
  // The two sets share no verdict, so no run could satisfy both, and this is found without running
  // anything.
  EXPECT_EQ(f.errors, std::vector<std::string>{
                          "submissions/rejected/right.py cannot meet its expectation (submissions.yaml): required "
                          "RTE, TLE or WA, but no test there permits it"});

  // A glob written before the folder's own entry keeps its rule; the folder's defaults go.
  TempDir dir;
  put(dir, "data/sample/01.in", kTypical);
  put(dir, "data/sample/01.ans", "7\n");
  put(dir, "submissions/brute_force/slow.py", "print(7)\n");
  // The order of the two entries is the point of this case: the glob comes first, and the folder
  // entry after it must not wipe out the glob's rule.
  put(dir, "submissions/submissions.yaml",
      "\"brute_force/*\":\n  sample:\n    permitted: [AC]\nbrute_force:\n  permitted: [AC, RTE]\n");
  const package::Package g = package::discover(dir.path().string());
  ASSERT_EQ(g.submissions.size(), 1u);
  std::vector<std::string> rules;
  for (const solutions::ExpectationRule& r : g.submissions[0].expected.rules) {
    rules.push_back(solutions::rule_text(r, false));
  }
  // The default rule of brute_force also permits TLE; the second text here does not, which shows
  // that the default is gone.
  EXPECT_EQ(rules, (std::vector<std::string>{"permitted AC on sample", "permitted AC, RTE"}));
}

// The 2025-09 fixture through the real hopsuite: C++ and Python, rejected/,
// brute_force/ named itself, per-group rules, a brace, a contradiction,
// and a time limit inferred from the runs.
TEST(Expectation, TheOpenPackageOf2025IsAuditedByTheFormatsRules) {
  // One line a row, however long.
  const RunResult r = hopsuite({"audit", source_path(kFixture), "--wide"}, "", 300);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  // Each solution by its file name where no other has it: C, C++, Python
  // and Java (where Java is installed; else it is not run, and says why).
  const bool java = r.out.find("not run: submissions/accepted/Main.java (no Java compiler found)") == std::string::npos;
  if (!java) std::cout << "no Java here: Main.java not run\n";
  std::vector<std::string> rows = solution_rows(r.out);
  if (java) {
    // front() and erase need a first row. With Java's row removed, the remaining rows are the same
    // on a machine with Java and one without.
    ASSERT_FALSE(rows.empty()) << r.out;
    EXPECT_EQ(rows.front(), "  Main.java  as expected (accepted)");
    rows.erase(rows.begin());
  }
  // right.py and at_most_k.cpp exist in two folders each, so they appear with their full path.
  // Both copies of at_most_k.cpp get WA on sample/01; this is expected under rejected and a miss
  // under wrong_answer, where a further rule permits AC alone on sample.
  EXPECT_EQ(rows,
            (std::vector<std::string>{
                "  right.c  as expected (accepted)",
                "  right.cpp  as expected (accepted)",
                "  submissions/accepted/right.py  as expected (accepted)",
                "  crasher.cpp  as expected (submissions.yaml), RTE on sample/01 secret/one_hop/01 secret/two_hops/01",
                "  submissions/rejected/at_most_k.cpp  as expected (submissions.yaml), WA on sample/01 "
                "secret/two_hops/01",
                "  submissions/rejected/right.py  MISSED submissions.yaml: never RTE, TLE or WA",
                "  submissions/wrong_answer/at_most_k.cpp  MISSED submissions.yaml: WA on sample/01 "
                "(permitted AC on sample)",
            }))
      << r.out;
  EXPECT_EQ(line_starting(r.out, "time limit "),
            "time limit 1 s CPU (inferred: the slowest lower-bounding run x ac_to_time_limit); margins: accepted runs "
            "x 2.0 must fit it, time_limit_exceeded solutions must exceed it x 1.5")
      << r.out;
  // 1 s comes out as long as the slowest accepted run takes at most 0.5 s, since twice that is
  // then rounded up to a whole second.
  EXPECT_EQ(line_starting(r.out, "suggested limit: "),
            "suggested limit: 1 s (the slowest accepted run x 2.0, rounded up to 1 s)");
  EXPECT_EQ(line_starting(r.out, "package FAULT: "),
            "package FAULT: submissions/rejected/right.py cannot meet its expectation (submissions.yaml): required RTE, "
            "TLE or WA, but no test there permits it");
  // The reasons are joined by semicolons in one line: the fault of the package, the two solutions
  // that missed, and the variants that the fixture's tests do not catch.
  EXPECT_EQ(line_starting(r.out, "audit FAILED: "),
            "audit FAILED: 1 fault of the package; solutions miss their expected verdict "
            "(submissions/rejected/right.py, submissions/wrong_answer/at_most_k.cpp); separable variants survive "
            "(gatescan-allsources, gatescan-blankfill, gatescan-indexorder, cheapfirst)");
}

// Legacy: time limit = the slowest accepted run x time_multiplier, up to
// whole seconds; a TLE submission is judged by that limit.
TEST(Expectation, ALegacyPackageTakesItsLimitFromTimeMultiplier) {
  TempDir dir;
  // No problem_format_version is given, and the package is read as legacy, as checked below.
  put(dir, "problem.yaml", "name: legacy\nlimits:\n  time_multiplier: 6\n  time_safety_margin: 1.2\n");
  put(dir, "data/secret/01.in", kTypical);
  put(dir, "data/secret/01.ans", "7\n");
  // steady spends a quarter second: x 6 = 1.5, so 2 s; sleeper's 3 s exceed 2 x 1.2.
  fs::create_directories(dir.path() / "submissions/accepted");
  fs::create_directories(dir.path() / "submissions/time_limit_exceeded");
  fs::copy_file(source_path("tests/hopsuite/fixtures/setter/submissions/accepted/steady.cpp"),
                dir.path() / "submissions/accepted/steady.cpp");
  fs::copy_file(source_path("tests/hopsuite/fixtures/solutions/sleeper.cpp"),
                dir.path() / "submissions/time_limit_exceeded/sleeper.cpp");
  const package::Package f = package::discover(dir.path().string());
  EXPECT_EQ(f.version, package::FormatVersion::legacy);
  EXPECT_EQ(f.time_multiplier, 6.0);
  EXPECT_EQ(f.time_safety_margin, 1.2);

  const RunResult r = hopsuite({"audit", dir.path().string(), "--wide"}, "", 300);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(solution_rows(r.out), (std::vector<std::string>{
                                      "  steady.cpp  as expected (accepted)",
                                      "  sleeper.cpp  as expected (time_limit_exceeded), TLE on secret/01",
                                  }))
      << r.out;
  // The limit stays at 2 s while steady takes more than 1/6 s and at most 1/3 s, as six times that
  // lies above 1 s and not above 2 s. sleeper must then exceed 2 x 1.2 = 2.4 s.
  EXPECT_EQ(line_starting(r.out, "time limit "),
            "time limit 2 s CPU (legacy: the slowest accepted run x time_multiplier); margins: accepted runs x 6.0 "
            "must fit it, time_limit_exceeded solutions must exceed it x 1.2")
      << r.out;
  EXPECT_EQ(line_starting(r.out, "suggested limit: "),
            "suggested limit: 2 s (the slowest accepted run x 6.0, rounded up to 1 s)");
  EXPECT_EQ(line_starting(r.out, "slowest accepted run: ").rfind("slowest accepted run: submissions/accepted/steady.cpp "
                                                                 "on secret/01, ", 0),
            0u)
      << r.out;
  EXPECT_EQ(r.out.find("WARNING: submissions/time_limit_exceeded/sleeper.cpp"), std::string::npos) << r.out;
  EXPECT_EQ(line_starting(r.out, "package FAULT"), "");
}

// 2025-09 judges in whole steps of time_resolution; legacy has no resolution.
TEST(Expectation, ATimeLimitOffTheResolutionIsAFaultOfThePackage) {
  struct Case {
    const char* version;
    // Put in as raw YAML under limits:, whose entries are indented by two blanks; a second key
    // therefore brings its own line feed and indent.
    const char* limits;
    const char* fault;  // "" for none
  };
  // Without a time_resolution the step is 1 s, so 1.5 is off it, while a step of 0.5 fits three
  // times. 0.3 / 0.1 is slightly below 3 in doubles and must still count as a multiple; 0.25 / 0.1
  // = 2.5 is really off.
  for (const Case& c : std::vector<Case>{
           {"2025-09", "time_limit: 1.5", "problem.yaml: limits.time_limit 1.5 s is not a multiple of "
                                          "limits.time_resolution 1 s"},
           {"2025-09", "time_limit: 1.5\n  time_resolution: 0.5", ""},
           {"2025-09", "time_limit: 0.3\n  time_resolution: 0.1", ""},
           {"2025-09", "time_limit: 0.25\n  time_resolution: 0.1", "problem.yaml: limits.time_limit 0.25 s is not "
                                                                   "a multiple of limits.time_resolution 0.1 s"},
           {"2023-07-draft", "time_limit: 2.5", "problem.yaml: limits.time_limit 2.5 s is not a multiple of "
                                                "limits.time_resolution 1 s"},
           {"legacy", "time_limit: 1.5", ""},
       }) {
    SCOPED_TRACE(std::string(c.version) + ": " + c.limits);
    TempDir dir;
    put(dir, "problem.yaml", std::string("problem_format_version: ") + c.version + "\nlimits:\n  " + c.limits + "\n");
    put(dir, "data/secret/01.in", kTypical);
    put(dir, "data/secret/01.ans", "7\n");
    const package::Package f = package::discover(dir.path().string());
    // The whole list is compared, so this small package must have no other fault.
    EXPECT_EQ(f.errors, std::string(c.fault).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.fault});
  }
  // Through the real hopsuite: the fault fails the audit and is named.
  TempDir dir;
  put(dir, "problem.yaml", "problem_format_version: 2025-09\nlimits:\n  time_limit: 1.5\n");
  put(dir, "data/secret/01.in", kTypical);
  put(dir, "data/secret/01.ans", "7\n");
  const RunResult r = hopsuite({"audit", dir.path().string()});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(line_starting(r.out, "package FAULT: "),
            "package FAULT: problem.yaml: limits.time_limit 1.5 s is not a multiple of limits.time_resolution 1 s")
      << r.out;
}

// Legacy input_validator_flags as a map names its validator: no argument.
TEST(Expectation, LegacyValidatorFlagsAsAMapDoNotReadTheValidatorsName) {
  struct Case {
    const char* yaml;
    const char* args;
  };
  // The first two give the same map with its keys in either order, the third uses the validator's
  // name as the key, and the last is a plain string. All must come down to the same arguments.
  for (const Case& c : std::vector<Case>{
           {"input_validator_flags:\n  name: hopvalidate\n  flags: --max-n 5\n", "--max-n 5"},
           {"input_validator_flags:\n  flags: --max-n 5\n  name: hopvalidate\n", "--max-n 5"},
           {"input_validator_flags:\n  hopvalidate: --max-n 5\n", "--max-n 5"},
           {"input_validator_flags: --max-n 5\n", "--max-n 5"},
       }) {
    SCOPED_TRACE(c.yaml);
    TempDir dir;
    put(dir, "data/secret/01.in", kTypical);
    put(dir, "data/secret/01.ans", "7\n");
    put(dir, "data/testdata.yaml", c.yaml);
    const package::Package f = package::discover(dir.path().string());
    ASSERT_EQ(f.groups.size(), 1u);
    EXPECT_EQ(f.groups[0].args, c.args);
    // The flags are also read as bounds, so --max-n 5 narrows n to at most 5, and no word may be
    // left over as unknown.
    EXPECT_EQ(f.groups[0].narrowing.max_n, 5);
    EXPECT_TRUE(f.groups[0].narrowing.unknown.empty());
    EXPECT_TRUE(f.errors.empty());
  }
}

}  // namespace
}  // namespace hop::test
