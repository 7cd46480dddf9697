// The report a setter with nine solutions and long group names reads: the
// terminal's lines fit COLUMNS, the page fits 1366 px in Chromium, and both
// lead with the setter's own solutions. One real audit feeds every check.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "hopsuite/core/executables.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/render/drawing.hpp"
#include "hopsuite/render/html.hpp"
#include "hopsuite/render/report.hpp"
#include "programs_report.hpp"
#include "suite_util.hpp"

namespace hop::test {
namespace {

namespace fs = std::filesystem;

// The order counts: the index picks the row of tests in SetUpTestSuite, and the JSON test expects
// the first name right after the sample group. At 41 and 45 characters the names are too long to
// head narrow columns.
const std::vector<std::string> kGroups = {"bottlenecks-on-long-chains-of-heavy-edges",
                                          "exactly-k-hops-with-every-vertex-reached-once"};

// Length of the longest line in bytes, so a multi-byte character counts more than once. A last
// line without a line break is measured too: find gives npos there and min turns it into the size.
// For "ab\nabcd" the result is 4.
std::size_t widest_line(const std::string& text) {
  std::size_t widest = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    widest = std::max(widest, end - at);
    at = end + 1;
  }
  return widest;
}

// The page and the JSON document are written once, in SetUpTestSuite, and read by the tests. The
// terminal's lines depend on the environment, so audit() runs the same command again for each
// width. Nothing here changes the package after the setup, which keeps the tests independent of
// their order.
class WideAudit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const fs::path pkg = dir_->path() / "pkg";
    fs::create_directories(pkg / "data/sample");
    spit(pkg / "problem.yaml", "name: Wide report\nlimits:\n  time_limit: 1\n");
    spit(pkg / "data/sample/01.in", "3 2 2\n1 2 5\n2 3 7\n");
    spit(pkg / "data/sample/01.ans", "7\n");
    // Pairs of input and answer, one row for each group. In the first, the path 1-2-4 has a
    // heaviest edge of 10 and 1-3-4 one of 6, so the answer is 6. In the last, 1-2-4 would give 4
    // but has two edges where k is 3; 1-2-3-4 gives 5.
    const std::vector<std::pair<std::string, std::string>> tests[] = {
        {{"4 4 2\n1 2 1\n2 4 10\n1 3 6\n3 4 2\n", "6\n"}, {"4 3 3\n2 3 1\n3 4 1\n1 2 1\n", "1\n"}},
        {{"2 1 1\n1 2 3\n", "3\n"}, {"4 5 3\n1 2 4\n2 3 2\n1 3 9\n3 4 5\n2 4 1\n", "5\n"}}};
    for (std::size_t g = 0; g < kGroups.size(); ++g) {
      const fs::path group = pkg / "data/secret" / kGroups[g];
      fs::create_directories(group);
      for (std::size_t t = 0; t < tests[g].size(); ++t) {
        const std::string name = t == 0 ? "01" : "02";
        spit(group / (name + ".in"), tests[g][t].first);
        spit(group / (name + ".ans"), tests[g][t].second);
      }
    }
    // Nine solutions: seven right ones under long names, one wrong as
    // expected, one right one expected to be wrong.
    const std::string right = slurp(source_path("tests/hopsuite/fixtures/solutions/right.py"));
    // The order of the --solution options numbers the solutions: 1 to 7 are the long names, 8 is
    // wrong.py and 9 is right.py. The keys s1 and s9 and the anchor solution-9 in the tests below
    // depend on it.
    std::vector<std::string> args{"audit", pkg.string()};
    for (int i = 1; i <= 7; ++i) {
      const fs::path path = dir_->path() / ("exact_k_hops_solution_number_" + std::to_string(i) + ".py");
      spit(path, right);
      args.insert(args.end(), {"--solution", path.string()});
    }
    // Prints 1 whatever the input. That happens to be right for the second test of the first
    // group, but the sample wants 7, so the expected wrong answer does occur.
    spit(dir_->path() / "wrong.py", "print(1)\n");
    spit(dir_->path() / "right.py", right);
    args.insert(args.end(), {"--solution", (dir_->path() / "wrong.py").string() + "=wrong_answer", "--solution",
                             (dir_->path() / "right.py").string() + "=wrong_answer"});
    // Kept before the output options are added, so that the later runs of audit() do not write the
    // page and the JSON document again.
    args_ = new std::vector<std::string>(args);
    std::vector<std::string> with_files = args;
    with_files.insert(with_files.end(), {"--html", (dir_->path() / "audit.html").string(), "--json",
                                         (dir_->path() / "audit.json").string()});
    const RunResult r = hopsuite(with_files, "", 300);
    // Status 1 is the wanted outcome: right.py answers correctly although it is declared
    // wrong_answer, and a missed expectation fails the audit.
    ASSERT_EQ(r.status, 1) << r.out << r.err;
  }
  // Either pointer may still be null if the setup stopped early; delete accepts that.
  static void TearDownTestSuite() {
    delete args_;
    delete dir_;
  }

  // The audit's standard output under COLUMNS=`columns` (unset when empty).
  static RunResult audit(const std::string& columns, const std::vector<std::string>& more = {}) {
    // An empty value has to remove the variable with env -u: leaving it out would let the COLUMNS
    // of the shell that runs the tests through.
    std::vector<std::string> args = columns.empty() ? std::vector<std::string>{"-u", "COLUMNS"}
                                                    : std::vector<std::string>{"COLUMNS=" + columns};
    args.push_back(program_path("hopsuite"));
    args.insert(args.end(), args_->begin(), args_->end());
    // Options of the single call come last, after the shared command.
    args.insert(args.end(), more.begin(), more.end());
    RunOptions o;
    o.timeout_seconds = 300;
    return run_process("/usr/bin/env", args, "", o);
  }

  // Pointers, because the objects are made in SetUpTestSuite and must live across all tests of the
  // fixture, each of which gets a fixture object of its own.
  static inline TempDir* dir_ = nullptr;
  static inline std::vector<std::string>* args_ = nullptr;
};

TEST_F(WideAudit, TerminalLinesFitColumnsAndNameEveryoneWhole) {
  struct Case {
    std::string columns;
    std::size_t widest;
  };
  // Widths of 120 and 160 are taken as given. Without COLUMNS, or with one that is no number, the
  // width is 120, and 100000 is held to 160.
  for (const Case& c : std::vector<Case>{{"120", 120}, {"160", 160}, {"", 120}, {"100000", 160}, {"abc", 120}}) {
    SCOPED_TRACE("COLUMNS=" + c.columns);
    const RunResult r = audit(c.columns);
    ASSERT_EQ(r.status, 1) << r.err;
    // Not even the unusable value "abc" may bring a warning.
    EXPECT_EQ(r.err, "");
    EXPECT_LE(widest_line(r.out), c.widest) << r.out;
    // The setter's solutions and the time limit lead; the fifteen come last.
    const std::size_t own = r.out.find("\n  solution "), limit = r.out.find("\ntime limit 1 s CPU");
    // The line break in front ties each search to the start of a line, so the same words inside a
    // row do not count.
    const std::size_t kills = r.out.find("\nkills per group"), programs = r.out.find("\n  program ");
    EXPECT_LT(own, limit);
    EXPECT_LT(limit, kills);
    EXPECT_LT(kills, programs);
    // npos is the largest value of its type, so the comparisons above already fail when one of the
    // first three parts is missing. For the last part they would pass, hence this check.
    EXPECT_NE(programs, std::string::npos);
    // Columns go by keys explained once; every name shows whole somewhere.
    EXPECT_NE(r.out.find("s1 = exact_k_hops_solution_number_1.py,"), std::string::npos) << r.out;
    // The nine solutions are followed by the fifteen programs in one list of keys, s for the first
    // and p for the second.
    EXPECT_NE(r.out.find("s9 = right.py, p1 = hopheap,"), std::string::npos) << r.out;
    for (const std::string& g : kGroups) {
      // The blank before and the test number behind make sure the name stands whole and was not
      // cut or wrapped in the middle.
      EXPECT_NE(r.out.find(" secret/" + g + "/01"), std::string::npos) << g;
      EXPECT_NE(r.out.find(" secret/" + g + "/02"), std::string::npos) << g;
    }
    EXPECT_NE(r.out.find("\naudit FAILED: solutions miss their expected verdict ("), std::string::npos);
  }
  // --wide: a row is one line, the full names heading the matrix.
  const RunResult wide = audit("120", {"--wide"});
  ASSERT_EQ(wide.status, 1) << wide.err;
  // Wider than even the cap of 160, although COLUMNS says 120: the option overrides the fitting.
  EXPECT_GT(widest_line(wide.out), 160u);
  EXPECT_NE(wide.out.find("exact_k_hops_solution_number_1.py  exact_k_hops_solution_number_2.py"), std::string::npos);
  // With full names at the head of the matrix there are no short keys to explain.
  EXPECT_EQ(wide.out.find("s1 = "), std::string::npos);
}

TEST_F(WideAudit, JsonCarriesItsSchemaVersion) {
  const nlohmann::json doc = nlohmann::json::parse(slurp(dir_->path() / "audit.json"));
  EXPECT_EQ(doc.at("schema_version"), 1);
  EXPECT_EQ(doc.at("solutions").size(), 9u);
  // Index 1, as the sample group comes before the two secret ones.
  EXPECT_EQ(doc.at("groups").at(1).at("name"), "secret/" + kGroups[0]);
}

// The first of the two usual names found on PATH, or an empty string, which the callers turn into
// a failure that says what to install.
std::string chromium() {
  for (const char* name : {"chromium", "chromium-browser"}) {
    const std::string path = hopsuite::find_on_path(name);
    if (!path.empty()) return path;
  }
  return "";
}

// The page measured by Chromium at `px` wide: a copy of it without its
// policy gets a script that writes the widths into the document.
nlohmann::json measured(const std::string& browser, const std::string& page, int px) {
  TempDir dir;
  std::string html = slurp(page);
  // The policy would keep the added script from running, so its meta tag goes, up to and including
  // the closing bracket. If the page had no such tag, erase would throw for a position past the
  // end and the test would fail.
  const std::size_t csp = html.find("<meta http-equiv=\"Content-Security-Policy\"");
  html.erase(csp, html.find('>', csp) + 1 - csp);
  // 7 is the length of "</body>". The search runs from the end, so the script goes in before the
  // last one, after all the content it measures.
  html.replace(html.rfind("</body>"), 7, R"(<script>
const d = document.documentElement;
const out = {client: d.clientWidth, scroll: d.scrollWidth, tables: [], order: []};
for (const t of document.querySelectorAll('table')) {
  out.tables.push({cls: t.className, right: t.getBoundingClientRect().right, scroll: t.scrollWidth, width: t.offsetWidth});
}
for (const h of document.querySelectorAll('h2')) out.order.push(h.id);
const pre = document.createElement('pre');
pre.id = 'measured';
pre.textContent = JSON.stringify(out);
document.body.appendChild(pre);
</script></body>)");
  spit(dir / "measured.html", html);
  // A profile directory of its own keeps the run apart from a browser the user has open and from
  // other runs.
  TempDir profile;
  RunOptions o;
  o.timeout_seconds = 120;
  // --dump-dom prints the document after the script has run, which is how the numbers get out of
  // the browser. Hidden scrollbars take no width away from the window.
  const RunResult r = run_process(browser,
                                  {"--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                                   "--window-size=" + std::to_string(px) + ",900", "--no-first-run",
                                   "--user-data-dir=" + profile.path().string(), "--dump-dom",
                                   "file://" + (dir / "measured.html")},
                                  "", o);
  EXPECT_EQ(r.status, 0) << r.err;
  // The script's own text is in the dump as well, but it writes 'measured' in single quotes and
  // never this tag, so the search finds the element it made.
  const std::size_t at = r.out.find("<pre id=\"measured\">");
  // Gives a JSON null, which the callers' is_object check reports.
  if (at == std::string::npos) return nullptr;
  // 19 is the length of the tag just found.
  const std::size_t from = at + 19;
  const std::string raw = r.out.substr(from, r.out.find("</pre>", from) - from);
  std::string text;
  // Undoes the escaping in a single pass from left to right, so "&amp;quot;" becomes "&quot;" and
  // is not decoded a second time. The jumps are one short of the entity's length because the loop
  // adds the last step.
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw.compare(i, 6, "&quot;") == 0) {
      text += '"';
      i += 5;
    } else if (raw.compare(i, 5, "&amp;") == 0) {
      text += '&';
      i += 4;
    } else {
      text += raw[i];
    }
  }
  // Exceptions are off: broken text gives a discarded value that is no object, and the caller's
  // assertion can then print it.
  return nlohmann::json::parse(text, nullptr, false);
}

TEST_F(WideAudit, PageFitsTheWindowWithTheSolutionsFirst) {
  const std::string browser = chromium();
  ASSERT_FALSE(browser.empty()) << "this test needs headless Chromium: install the Debian package chromium";
  for (const int px : {1366, 1920}) {
    SCOPED_TRACE(px);
    const nlohmann::json m = measured(browser, (dir_->path() / "audit.html").string(), px);
    ASSERT_TRUE(m.is_object()) << m;
    const double client = m.at("client");
    // Shows that the browser took the width asked for, within 20 px: at 1366 the document must be
    // at least 1346 wide. At some other width the checks below would say little.
    EXPECT_GE(client, px - 20);
    // Content wider than the window would make scrollWidth larger than clientWidth.
    EXPECT_LE(m.at("scroll").get<double>(), client) << m;
    // Keeps the loop below from passing on a page that lost its tables.
    EXPECT_GE(m.at("tables").size(), 6u);
    for (const auto& t : m.at("tables")) {
      EXPECT_LE(t.at("right").get<double>(), client) << t;
      // A table may end inside the window and still have content running out of its own box; this
      // compares the two widths of the table itself.
      EXPECT_LE(t.at("scroll").get<double>(), t.at("width").get<double>()) << t;
    }
    const std::vector<std::string> order = m.at("order");
    // The position of a section's heading, or the number of headings when it is missing.
    const auto at = [&](const std::string& id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
    EXPECT_LT(at("solutions"), at("solution-runs"));
    EXPECT_LT(at("solution-runs"), at("time-limit"));
    EXPECT_LT(at("time-limit"), at("kills-per-group"));
    EXPECT_LT(at("kills-per-group"), at("tests"));
    EXPECT_LT(at("tests"), at("programs"));
    EXPECT_LT(at("programs"), at("matrix"));
    // A missing section gets the largest position. The comparisons above rule that out for the
    // earlier ones, and this one does so for the last.
    EXPECT_LT(at("matrix"), static_cast<std::ptrdiff_t>(order.size())) << m;
  }
  // Folding sections and the links from the summary need no script.
  const std::string page = slurp(dir_->path() / "audit.html");
  EXPECT_NE(page.find("<details class=\"section\" open><summary><h2 id=\"solutions\">"), std::string::npos);
  // Solution 9 is right.py, the one that misses its expectation; the link and the row's id must
  // agree.
  EXPECT_NE(page.find("First of each kind: <a href=\"#solution-9\">missed expectation</a>"), std::string::npos);
  EXPECT_NE(page.find("<tr id=\"solution-9\""), std::string::npos);
  // Checked on the page as written; the measuring script went into a copy.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // A wrong answer shows what was printed and what was expected.
  EXPECT_NE(page.find("<span class=\"printed\">got 1</span><span class=\"expected\">want 7</span>"), std::string::npos);
}

// The package's own validators and checker, in the terminal: a line per
// program after the setter's solutions and before the package's sections,
// a line per hole under it with what makes a test of it.
TEST(PackageProgramsReport, TerminalNamesEachProgramAndHole) {
  const hopsuite::audit::Report report = programs_report();
  ASSERT_EQ(report.solutions.size(), 1u);
  // The solution is expected to be accepted but answers 8 where 7 is right, and the checker calls
  // it a wrong answer.
  ASSERT_FALSE(report.solutions[0].met);
  ASSERT_EQ(report.exit_status, 1);
  // Width 0 means no wrapping, so every entry is one line and can be compared whole.
  const std::string out = hopsuite::render::table(report, 0);
  // The run of three blanks in the input is shown as a blank, \040 and a blank: the number of
  // blanks stays readable, and none is lost when a line is wrapped at a blank. Messages are quoted
  // when they hold a control byte, as "n too large\x1b[31m" does, and "exit status 42" stays bare.
  const std::vector<std::string> block = {
      "input validator input_validators/strict (built: C++ from the folder): accepts 1 of 1 test; rejects 40 of 41 "
      "invalid inputs; accepts 5 of 6 valid inputs at the bounds",
      "  HOLE: accepts an invalid input: two-blanks (probe for group secret/g1); rule: one blank between numbers; "
      "message: exit status 42; input: \"3 2 2\\n1 2 \\040 5\\n2 3 7\\n\"",
      "  HOLE: rejects a valid input: n-at-max (probe for the tests outside any group); rule: n = 20, the group's "
      "largest; message: \"n too large\\x1b[31m\"; input: \"20 0 0\\n\"",
      "checker output_validator (testlib, built: C++): accepts 15 of 15 right outputs; rejects 37 of 38 wrong outputs; "
      "judged 1 answer of your solutions",
      "  HOLE: accepts a wrong output: reference + 1 (test secret/g1/01); message: ok; output: \"8\\n\"; right answer: "
      "\"7\\n\"",
      "not run: input_validators/extra.ctd (a ctd validator: hopsuite does not run that language)",
      "your solutions' answers are judged by the package's checker; the fifteen programs' kills by hopsuite's own "
      "comparison (tokens)",
      "",
  };
  std::string joined;
  for (const std::string& line : block) joined += line + "\n";
  // Searched as one piece, so the lines must stand together in this order with nothing between
  // them.
  const std::size_t at = out.find(joined);
  ASSERT_NE(at, std::string::npos) << out;
  // After the time limit's lines, before the package's own sections and the fifteen.
  EXPECT_LT(out.find("\njudge verdicts"), at);
  EXPECT_GT(out.find("\nproblems per test"), at);
  EXPECT_GT(out.find("\n  program "), at);
  // No control byte reaches the terminal.
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  // The checker's word on the miss, and the holes as a reason of failure.
  EXPECT_NE(out.find(" MISSED accepted: WA on secret/g1/01 (permitted AC) (checker: expected 7, got 8)"),
            std::string::npos) << out;
  // Two holes of the validator and one of the checker.
  EXPECT_NE(out.find("\naudit FAILED: 3 holes in the package's validators and checker; "), std::string::npos) << out;

  // One hole: the reason in the singular.
  hopsuite::audit::Report one = report;
  // Both lists are emptied and one hole put back; the .ctd program has none, so the total is 1.
  one.package_programs[0].holes.clear();
  one.package_programs[1].holes.clear();
  one.package_programs[0].holes.push_back(report.package_programs[1].holes[0]);
  EXPECT_NE(hopsuite::render::table(one, 0).find("audit FAILED: 1 hole in the package's validators and checker; "),
            std::string::npos);
}

// The line of `out` that starts with `start` and the lines that go on under
// its indent and two blanks more, joined by a blank as they were before the
// wrapping; a hole under a program is a line of its own.
std::string rejoined(const std::string& out, const std::string& start) {
  // Undoes the wrapping so that wrapped and unwrapped output can be compared. For a program's line
  // at indent 0 the following lines at indent 2 are joined, but a hole stands at indent 2 as well
  // and is told apart by its "HOLE:". A blank line has no first character and ends the entry.
  const std::vector<std::string> lines = lines_of(out);
  const auto first =
      std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  if (first == lines.end()) return "";
  const std::size_t indent = first->find_first_not_of(' ');
  std::string joined = first->substr(indent);
  for (auto l = first + 1; l != lines.end() && l->find_first_not_of(' ') == indent + 2 && l->find("HOLE:") != indent + 2;
       ++l) {
    joined += ' ';
    // Copies from the first character that is not a blank, so the indent does not get into the
    // joined text.
    joined.append(*l, l->find_first_not_of(' '));
  }
  return joined;
}

TEST(PackageProgramsReport, TerminalFitsTheWidthAndLosesNoByteOfAHole) {
  const hopsuite::audit::Report report = programs_report();
  const std::string whole = hopsuite::render::table(report, 0);
  // 40 is shorter than most entries and forces many breaks; 120 is the default width.
  for (const std::size_t width : {40u, 80u, 120u}) {
    SCOPED_TRACE(width);
    const std::string out = hopsuite::render::table(report, width);
    EXPECT_LE(widest_line(out), width) << out;
    // A hole goes on under its own indent, broken at single blanks only.
    for (const char* start : {"  HOLE: accepts an invalid input", "  HOLE: rejects a valid input",
                              "  HOLE: accepts a wrong output", "input validator", "checker"}) {
      const std::string line = rejoined(whole, start);
      // Without this an entry missing from both outputs would give two empty strings and pass.
      ASSERT_FALSE(line.empty()) << start;
      EXPECT_EQ(rejoined(out, start), line) << out;
    }
  }
}

TEST(PackageProgramsReport, JsonHoldsProgramsHolesAndTheCheckersWord) {
  const hopsuite::audit::Report report = programs_report();
  const nlohmann::json doc = hopsuite::render::to_json(report);
  EXPECT_EQ(doc.at("schema_version"), 1);
  EXPECT_EQ(doc.at("checker_judges"), true);
  const nlohmann::json& programs = doc.at("package_programs");
  // An assertion, since the programs are read by index from here on.
  ASSERT_EQ(programs.size(), 3u) << programs.dump(1);
  const nlohmann::json& strict = programs[0];
  EXPECT_EQ(strict.at("kind"), "input validator");
  EXPECT_EQ(strict.at("convention"), "open format");
  EXPECT_EQ(strict.at("path"), "input_validators/strict");
  EXPECT_EQ(strict.at("name"), "strict");
  EXPECT_EQ(strict.at("built"), "C++ from the folder");
  // not_run is null for a program that was run and holds the reason otherwise; built is the other
  // way round, as the .ctd validator shows.
  EXPECT_TRUE(strict.at("not_run").is_null());
  EXPECT_EQ(strict.at("tests"), 1);
  EXPECT_EQ(strict.at("tests_accepted"), 1);
  EXPECT_EQ(strict.at("invalid_inputs"), 41);
  EXPECT_EQ(strict.at("invalid_inputs_rejected"), 40);
  EXPECT_EQ(strict.at("valid_inputs_at_bounds"), 6);
  EXPECT_EQ(strict.at("valid_inputs_at_bounds_accepted"), 5);
  EXPECT_EQ(strict.at("seconds"), 0.42);
  ASSERT_EQ(strict.at("holes").size(), 2u);
  // Compares the whole object, so a key added or dropped fails too. The input keeps its three
  // blanks as they are; the escapes belong to the terminal.
  EXPECT_EQ(strict.at("holes")[0], (nlohmann::json{{"kind", "accepts-invalid-probe"},
                                                   {"what", "two-blanks"},
                                                   {"rule", "one blank between numbers"},
                                                   {"where", "secret/g1"},
                                                   {"input", "3 2 2\n1 2   5\n2 3 7\n"},
                                                   {"output", ""},
                                                   {"answer", ""},
                                                   {"message", "exit status 42"},
                                                   {"also", nlohmann::json::array()}}));
  // The control byte is in the document's value unchanged, while the terminal shows it escaped.
  EXPECT_EQ(strict.at("holes")[1].at("message"), "n too large\x1b[31m");
  const nlohmann::json& checker = programs[1];
  EXPECT_EQ(checker.at("kind"), "checker");
  EXPECT_EQ(checker.at("convention"), "testlib");
  EXPECT_EQ(checker.at("right_outputs"), 15);
  EXPECT_EQ(checker.at("right_outputs_accepted"), 15);
  EXPECT_EQ(checker.at("wrong_outputs"), 38);
  EXPECT_EQ(checker.at("wrong_outputs_rejected"), 37);
  EXPECT_EQ(checker.at("answers_judged"), 1);
  EXPECT_EQ(checker.at("holes")[0].at("kind"), "accepts-wrong-output");
  EXPECT_EQ(checker.at("holes")[0].at("output"), "8\n");
  EXPECT_EQ(checker.at("holes")[0].at("answer"), "7\n");
  const nlohmann::json& ctd = programs[2];
  EXPECT_TRUE(ctd.at("built").is_null());
  EXPECT_EQ(ctd.at("not_run"), "a ctd validator: hopsuite does not run that language");
  EXPECT_EQ(ctd.at("holes"), nlohmann::json::array());
  // The solution's run: the checker's verdict and message; the miss's text names it.
  const nlohmann::json& run = doc.at("tests")[0].at("solution_runs")[0];
  EXPECT_EQ(run.at("verdict"), "WA");
  EXPECT_EQ(run.at("checker"),
            (nlohmann::json{{"verdict", "WA"}, {"message", "expected 7, got 8\nsee the feedback\n"}}));
  // Takes just the first line of the checker's message; the second, "see the feedback", is found
  // in the run's checker object alone.
  EXPECT_EQ(doc.at("solutions")[0].at("text"),
            "MISSED accepted: WA on secret/g1/01 (permitted AC) (checker: expected 7, got 8)");

  // Without the package's programs: the fields are there, empty, and nothing else says a word of them.
  hopsuite::audit::Report none = report;
  none.package_programs.clear();
  none.checker_judges = false;
  none.tests[0].solution_runs[0].checker.reset();
  // Judged again because the verdicts and texts already in the copy were reached with the
  // checker's word.
  hopsuite::audit::judge(none);
  const nlohmann::json plain = hopsuite::render::to_json(none);
  EXPECT_EQ(plain.at("package_programs"), nlohmann::json::array());
  EXPECT_EQ(plain.at("checker_judges"), false);
  EXPECT_TRUE(plain.at("tests")[0].at("solution_runs")[0].at("checker").is_null());
  const std::string out = hopsuite::render::table(none, 120);
  // Searched in the whole output: a heading left over without its programs would also fail.
  for (const char* word : {"HOLE", "validator", "checker", "holes"}) {
    EXPECT_EQ(out.find(word), std::string::npos) << word;
  }
}

// The section's table and the blocks of bytes stay within the window.
TEST(PackageProgramsReport, PageFitsTheWindow) {
  const std::string browser = chromium();
  ASSERT_FALSE(browser.empty()) << "this test needs headless Chromium: install the Debian package chromium";
  hopsuite::audit::Report report = programs_report();
  // A long input in one line, which only a wrapping block keeps in the window.
  report.package_programs[0].holes[1].input = "1000 999 998\n" + std::string(3000, '7') + "\n";
  TempDir dir;
  const std::string page = dir / "audit.html";
  // Rendered from the report in memory, so this page needs no audit run.
  spit(page, hopsuite::render::audit_page(report, {}));
  const nlohmann::json m = measured(browser, page, 1366);
  ASSERT_TRUE(m.is_object()) << m;
  const double client = m.at("client");
  EXPECT_LE(m.at("scroll").get<double>(), client) << m;
  bool section = false;
  for (const auto& t : m.at("tables")) {
    // Remembers whether the section's table was among those measured.
    section |= t.at("cls") == "package-programs";
    EXPECT_LE(t.at("right").get<double>(), client) << t;
  }
  // Without it the test would pass on a page that leaves the section out.
  EXPECT_TRUE(section) << m;
}

}  // namespace
}  // namespace hop::test
