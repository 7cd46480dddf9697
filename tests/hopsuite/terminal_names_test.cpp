// Names in the terminal report: a test, a file, a group or a solution whose
// name holds ESC, other control bytes or bytes that are not UTF-8 reaches
// the terminal quoted and escaped on every line that names it, and the page
// shows none of those bytes either.
#include <gtest/gtest.h>

#include <functional>

#include "report_package.hpp"
#include "hopsuite/audit/audit.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/render/html.hpp"
#include "hopsuite/render/report.hpp"
#include "suite_util.hpp"

namespace hop::test {
namespace {

namespace audit = hopsuite::audit;
namespace render = hopsuite::render;
namespace package = hopsuite::package;

// A byte a terminal could act on, or one that is not text: none may reach it.
std::string first_raw_byte(const std::string& text) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\n') || b >= 0x7f) return hopsuite::escaped(std::string(1, c));
  }
  return "";
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A name of the folder or the command line, raw and as the report shows it.
struct Hostile {
  std::string raw, shown;
};
const std::vector<Hostile> kHostile = {
    {"\x1b[31m", "\\x1b[31m"},           // a colour
    {"\a\r\n", "\\x07\\r\\n"},           // a bell, a carriage return, a line end
    {"\xc2\x9b\xff", "\\xc2\\x9b\\xff"},  // a C1 escape in UTF-8, then a byte that is no UTF-8
};

hopsuite::Outcome answer(std::string out) {
  hopsuite::Outcome o;
  o.kind = hopsuite::OutcomeKind::answer;
  o.out = std::move(out);
  return o;
}

// A package with one test, one solution, a time limit and a group: every
// line that can name something has something to name.
audit::Report package_report() {
  audit::Report r;
  package_of(r).path = "pkg";
  package_of(r).layout = package::Layout::package;
  audit::TestRecord t;
  t.files = {"secret/01", "data/secret/01.in", "data/secret/01.ans", "secret", false};
  t.n = 3;
  t.m = 2;
  t.k = 2;
  t.answer_status = audit::AnswerStatus::right;
  t.runs.resize(solvers::all_programs().size());
  for (audit::Run& run : t.runs) run.started = false;
  t.runs[hopsuite::reference_index()] = {answer("7\n"), true, audit::Cell::reference};
  audit::Run accepted;
  accepted.judged = audit::Judged::accepted;
  t.solution_runs = {accepted};
  r.tests = {t};
  audit::SolutionVerdict v;
  v.name = "sols/right.cpp";
  r.solutions = {v};
  r.time.seconds = 1.0;
  r.time.from = audit::TimeFrom::option;
  r.time.slowest = "sols/right.cpp";
  r.time.slowest_test = "secret/01";
  r.time.slowest_seconds = 0.1;
  audit::GroupReport g;
  g.group.name = "secret";
  g.group.args = "--max-n 3";
  g.group.args_from = "data/secret/testdata.yaml";
  g.tests = {0};
  r.groups = {g};
  r.reached = {{"n", true, 3, std::string("secret/01")}};
  r.exit_status = 1;
  return r;
}

// Every line of the terminal report that names a file, a test, a group or
// a solution, each with a hostile name in the place it names.
TEST(TerminalNames, EveryLineThatNamesSomethingShowsItEscaped) {
  using Set = std::function<void(audit::Report&, const std::string&)>;
  struct Row {
    std::string what;
    Set set;
    std::string want;  // "@" stands for the name as shown
    bool listed = false;
    std::string made{};  // a name made from it: what follows it before it is shown
  };
  const auto test = [](audit::Report& r) -> audit::TestRecord& { return r.tests[0]; };
  const std::vector<Row> rows = {
      {"folder", [](audit::Report& r, const std::string& n) { package_of(r).path = n; }, "audit of @ (package): 1 test"},
      {"test in the verdict matrix", [&](audit::Report& r, const std::string& n) { test(r).files.name = n; },
       "\n  @  AC "},
      {"test in the problems", [&](audit::Report& r, const std::string& n) {
         test(r).files.name = n;
         test(r).problems = {{{1, 1}, "n = 0: the vertex count must be at least 1"}};
       }, "problems per test:\n  @:\n"},
      {"invalid input", [&](audit::Report& r, const std::string& n) {
         test(r).files.input = n;
         test(r).problems = {{{1, 1}, "n = 0: the vertex count must be at least 1"}};
       }, "\n    @: outside the data model"},
      {"missing answer file, named after its test", [&](audit::Report& r, const std::string& n) {
         test(r).files.name = n;
         test(r).files.answer.reset();
         test(r).answer_status = audit::AnswerStatus::missing;
       }, "no answer file (@)", false, ".ans"},
      {"wrong answer file", [&](audit::Report& r, const std::string& n) {
         test(r).files.answer = n;
         test(r).answer_bytes = "9\n";
         test(r).answer_status = audit::AnswerStatus::wrong;
       }, "\n    @: WRONG answer: the file says 9"},
      {"killer of a variant", [](audit::Report& r, const std::string& n) {
         r.programs = {{"hopheap-total", hop::solvers::Role::variant, audit::Verdict::killed, audit::Held::every_test, {n}}};
       }, "killed by @"},
      {"solution", [](audit::Report& r, const std::string& n) { r.solutions[0].name = n; }, "\n  @  as expected"},
      {"solution's file in the verdict matrix", [](audit::Report& r, const std::string& n) {
         r.solutions[0].name = "sols/" + n;
       }, "  @  hopheap  "},
      {"test that shows a miss", [](audit::Report& r, const std::string& n) {
         r.solutions[0].met = false;
         r.solutions[0].shown_by = n;
         r.solutions[0].seen = audit::Judged::wrong_answer;
       }, "MISSED accepted: WA on @"},
      {"solution that misses", [](audit::Report& r, const std::string& n) {
         r.solutions[0].name = n;
         r.solutions[0].met = false;
       }, "solutions miss their expected verdict (@)"},
      {"test that gives the verdict needed", [](audit::Report& r, const std::string& n) {
         r.solutions[0].expected = *hopsuite::solutions::expectation_named("wrong_answer");
         r.solutions[0].needed_by = {n};
         r.solutions[0].needed_seen = hopsuite::solutions::Verdicts::of({hopsuite::solutions::Verdict::WA});
       }, "as expected (wrong_answer), WA on @"},
      {"slowest accepted solution", [](audit::Report& r, const std::string& n) { r.time.slowest = n; },
       "\nslowest accepted run: @ on secret/01, "},
      {"test of the slowest accepted run", [](audit::Report& r, const std::string& n) { r.time.slowest_test = n; },
       "\nslowest accepted run: sols/right.cpp on @, "},
      {"solution never clearly slow", [](audit::Report& r, const std::string& n) {
         r.time.not_clearly_slow = {n};
       }, "\nWARNING: @ (time_limit_exceeded) never exceeds"},
      {"solution sensitive to the limit", [](audit::Report& r, const std::string& n) { r.time.sensitive = {n}; },
       "\nWARNING: @ is sensitive to the time limit"},
      {"submission not run", [](audit::Report& r, const std::string& n) {
         r.unsupported = {{n, *hopsuite::solutions::expectation_named("accepted"), false, "Kotlin is not supported"}};
       }, "\nnot run: @ (Kotlin is not supported)"},
      {"group", [](audit::Report& r, const std::string& n) { r.groups[0].group.name = n; }, "\n  @: 1 test"},
      {"file of the validator arguments", [](audit::Report& r, const std::string& n) {
         r.groups[0].group.args_from = n;
       }, "validator arguments --max-n 3 (@)"},
      {"test reaching a group's bound", [](audit::Report& r, const std::string& n) {
         r.groups[0].reached = {{"n", true, 3, n}};
       }, "\n    reached: max-n 3 by @"},
      {"test reaching a bound", [](audit::Report& r, const std::string& n) { r.reached = {{"n", true, 3, n}}; },
       "\n  reached: max-n 3 by @"},
      {"identical input", [](audit::Report& r, const std::string& n) { r.identical = {{"secret/01", n}}; },
       "identical inputs: secret/01 = @"},
      {"test adding nothing", [](audit::Report& r, const std::string& n) { r.adds_nothing = {n}; },
       "leave alive: @\n"},
      {"ignored file", [](audit::Report& r, const std::string& n) { package_of(r).ignored = {"notes.txt", n}; },
       "ignored (not tests): notes.txt @\n"},
      {"added input", [](audit::Report& r, const std::string& n) {
         r.added = {{n, "data/secret/02.ans", {"cheapfirst"}}};
       }, "added by --fix: @ and data/secret/02.ans, killing cheapfirst"},
      {"added answer", [](audit::Report& r, const std::string& n) {
         r.added = {{"data/secret/02.in", n, {"cheapfirst"}}};
       }, "added by --fix: data/secret/02.in and @, killing"},
      {"added description", [](audit::Report& r, const std::string& n) {
         r.added = {{"data/secret/02.in", "data/secret/02.ans", {"cheapfirst"}, "secret/02", "secret", n}};
       }, "(described in @)"},
      {"added test's name", [](audit::Report& r, const std::string& n) {
         r.added = {{"t/02", "t/02.a", {"cheapfirst"}, n, "", "", "<test method=\"manual\"/>", 2}};
       }, "copy it into the package as @ and add"},
      {"leftover removed", [](audit::Report& r, const std::string& n) { r.removed = {n}; },
       "\n--fix: removed @, left by"},
      {"input of a run", [&](audit::Report& r, const std::string& n) {
         package_of(r).mode = package::Mode::listed;
         test(r).files.name = n;
       }, "@: valid, n = 3, m = 2, k = 2; reference answer 7", true},
  };
  for (const Hostile& h : kHostile) {
    const std::string name = "a" + h.raw + "z";
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what + " " + h.shown);
      audit::Report r = package_report();
      row.set(r, name);
      const std::string out = row.listed ? render::run_table(r) : render::table(r);
      EXPECT_EQ(first_raw_byte(out), "") << out;
      std::string want = row.want;
      want.replace(want.find('@'), 1, "\"a" + h.shown + "z" + row.made + "\"");
      EXPECT_TRUE(has(out, want)) << want << "\n" << out;
      // The page turns the same bytes into U+FFFD and keeps the markup.
      const std::string page = hopsuite::render::audit_page(r, {});
      EXPECT_TRUE(hopsuite::valid_utf8(page));
      for (const char c : page) {
        const auto b = static_cast<unsigned char>(c);
        EXPECT_FALSE(b < 0x20 && b != '\n') << hopsuite::escaped(std::string(1, c));
        EXPECT_NE(b, 0x7f);
      }
      EXPECT_FALSE(has(page, "\xc2\x9b"));
    }
  }
}

// The same through the real hopsuite: a flat folder whose own name and whose
// tests' names hold escapes, and --solution paths that hold them too.
TEST(TerminalNames, AnAuditAndARunOfHostileNamesShowThemEscaped) {
  TempDir dir;
  const std::string folder = dir / "f\x1b[31m";
  std::filesystem::create_directory(folder);
  const std::string path = "3 2 2\n1 2 5\n2 3 7\n", unit = "4 3 3\n2 3 1\n3 4 1\n1 2 1\n";
  spit(folder + "/c\a.in", path);  // no answer file
  spit(folder + "/e\x1b[31m.in", path);
  spit(folder + "/e\x1b[31m.ans", "7\n");
  spit(folder + "/x\xff.in", unit);
  spit(folder + "/x\xff.ans", "9\n");  // wrong: the answer is 1
  spit(folder + "/i\x1b[2J.txt", "");
  const std::filesystem::path solutions = dir.path() / "s\x1b[31m";
  std::filesystem::create_directory(solutions);
  const std::string right = (solutions / "acc\x1b]0;x\a").string(), wrong = (solutions / "w\x1b[1m").string();
  // Self-contained: a setter's program sees nothing of the build tree.
  spit(right, "#!/usr/bin/env python3\n" + slurp(source_path("tests/hopsuite/fixtures/solutions/right.py")));
  spit(wrong, "#!/bin/sh\necho 5\n");
  for (const std::string& s : {right, wrong}) {
    std::filesystem::permissions(s, std::filesystem::perms::owner_all);
  }
  const std::string d = dir.path().string();
  const std::string shown_folder = "\"" + d + "/f\\x1b[31m\"";
  const std::string shown_right = "\"" + d + "/s\\x1b[31m/acc\\x1b]0;x\\x07\"";
  // The solutions' table and matrix name each by its file name.
  const std::string label_right = "\"acc\\x1b]0;x\\x07\"", label_wrong = "\"w\\x1b[1m\"";
  const std::string c = "\"c\\x07\"", e = "\"e\\x1b[31m\"", x = "\"x\\xff\"";

  // Lines are checked whole, as --wide keeps them.
  const std::vector<std::string> args = {"audit", folder, "--max-n", "4", "--time-limit", "5", "--solution", right,
                                         "--solution", wrong + "=wrong_answer"};
  std::vector<std::string> wide = args;
  wide.push_back("--wide");
  const RunResult r = hopsuite(wide);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(first_raw_byte(r.out), "") << r.out;
  struct Line {
    std::string start;               // of the line
    std::vector<std::string> holds;  // further on in it
  };
  const std::vector<Line> lines = {
      {"audit of " + shown_folder + ": 3 tests", {}},
      {"  hopheap-total ", {"killed by " + c + " " + e + " " + x}},
      {"  " + label_right + "  ", {"MISSED accepted: WA on " + x}},
      {"  " + label_wrong + "  ", {"as expected (wrong_answer), WA on " + c + " " + e + " " + x}},
      {"  test ", {label_right + "  " + label_wrong + "  hopheap  "}},
      {"  " + c + "  ", {"AC"}},
      {"slowest accepted run: " + shown_right + " on \"", {}},
      {"  reached: ", {"max-n 4 by " + x}},
      {"identical inputs: " + c + " = " + e, {}},
      {"tests that kill no variant ", {e + " " + x}},
      {"  " + c + ":", {}},
      {"    no answer file (\"c\\x07.ans\")", {}},
      {"    \"x\\xff.ans\": WRONG answer", {}},
      {"ignored (not tests): \"i\\x1b[2J.txt\"", {}},
      {"audit FAILED: ", {"solutions miss their expected verdict (" + shown_right + ")"}},
  };
  const std::vector<std::string> out = lines_of(r.out);
  for (const Line& want : lines) {
    SCOPED_TRACE(want.start);
    const auto line = std::find_if(out.begin(), out.end(), [&](const std::string& l) { return l.rfind(want.start, 0) == 0; });
    ASSERT_NE(line, out.end()) << r.out;
    for (const std::string& part : want.holds) EXPECT_TRUE(has(*line, part)) << *line;
  }

  // Fitted to the terminal, the matrix's keys name the solutions escaped.
  const RunResult fitted = hopsuite(args);
  EXPECT_EQ(fitted.status, 1);
  EXPECT_EQ(first_raw_byte(fitted.out), "") << fitted.out;
  for (const std::string& line : lines_of(fitted.out)) EXPECT_LE(line.size(), 160u) << line;
  EXPECT_TRUE(has(fitted.out, "\n    s1 = " + label_right + ", s2 = " + label_wrong + ", p1 = hopheap,")) << fitted.out;

  const RunResult run = hopsuite({"run", "--wide", folder + "/e\x1b[31m.in", "--solution", right});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(first_raw_byte(run.out), "") << run.out;
  const std::string shown_input = "\"" + d + "/f\\x1b[31m/e\\x1b[31m.in\"";
  EXPECT_EQ(run.out.rfind(shown_input + ": valid, n = 3", 0), 0u) << run.out;
  EXPECT_TRUE(has(run.out, "\nslowest accepted run: " + shown_right + " on " + shown_input + ", ")) << run.out;
}

}  // namespace
}  // namespace hop::test
