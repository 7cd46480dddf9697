// The report a setter with nine solutions and long group names reads: the
// terminal's lines fit COLUMNS, the page fits 1366 px in Chromium, and both
// lead with the setter's own solutions. One real audit feeds every check.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "hopsuite/core/executables.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/render/drawing.hpp"
#include "suite_util.hpp"

namespace hop::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kGroups = {"bottlenecks-on-long-chains-of-heavy-edges",
                                          "exactly-k-hops-with-every-vertex-reached-once"};

std::size_t widest_line(const std::string& text) {
  std::size_t widest = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    widest = std::max(widest, end - at);
    at = end + 1;
  }
  return widest;
}

class WideAudit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const fs::path pkg = dir_->path() / "pkg";
    fs::create_directories(pkg / "data/sample");
    spit(pkg / "problem.yaml", "name: Wide report\nlimits:\n  time_limit: 1\n");
    spit(pkg / "data/sample/01.in", "3 2 2\n1 2 5\n2 3 7\n");
    spit(pkg / "data/sample/01.ans", "7\n");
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
    std::vector<std::string> args{"audit", pkg.string()};
    for (int i = 1; i <= 7; ++i) {
      const fs::path path = dir_->path() / ("exact_k_hops_solution_number_" + std::to_string(i) + ".py");
      spit(path, right);
      args.insert(args.end(), {"--solution", path.string()});
    }
    spit(dir_->path() / "wrong.py", "print(1)\n");
    spit(dir_->path() / "right.py", right);
    args.insert(args.end(), {"--solution", (dir_->path() / "wrong.py").string() + "=wrong_answer", "--solution",
                             (dir_->path() / "right.py").string() + "=wrong_answer"});
    args_ = new std::vector<std::string>(args);
    std::vector<std::string> with_files = args;
    with_files.insert(with_files.end(), {"--html", (dir_->path() / "audit.html").string(), "--json",
                                         (dir_->path() / "audit.json").string()});
    const RunResult r = hopsuite(with_files, "", 300);
    ASSERT_EQ(r.status, 1) << r.out << r.err;
  }
  static void TearDownTestSuite() {
    delete args_;
    delete dir_;
  }

  // The audit's standard output under COLUMNS=`columns` (unset when empty).
  static RunResult audit(const std::string& columns, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = columns.empty() ? std::vector<std::string>{"-u", "COLUMNS"}
                                                    : std::vector<std::string>{"COLUMNS=" + columns};
    args.push_back(program_path("hopsuite"));
    args.insert(args.end(), args_->begin(), args_->end());
    args.insert(args.end(), more.begin(), more.end());
    RunOptions o;
    o.timeout_seconds = 300;
    return run_process("/usr/bin/env", args, "", o);
  }

  static inline TempDir* dir_ = nullptr;
  static inline std::vector<std::string>* args_ = nullptr;
};

TEST_F(WideAudit, TerminalLinesFitColumnsAndNameEveryoneWhole) {
  struct Case {
    std::string columns;
    std::size_t widest;
  };
  for (const Case& c : std::vector<Case>{{"120", 120}, {"160", 160}, {"", 120}, {"100000", 160}, {"abc", 120}}) {
    SCOPED_TRACE("COLUMNS=" + c.columns);
    const RunResult r = audit(c.columns);
    ASSERT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_LE(widest_line(r.out), c.widest) << r.out;
    // The setter's solutions and the time limit lead; the fifteen come last.
    const std::size_t own = r.out.find("\n  solution "), limit = r.out.find("\ntime limit 1 s CPU");
    const std::size_t kills = r.out.find("\nkills per group"), programs = r.out.find("\n  program ");
    EXPECT_LT(own, limit);
    EXPECT_LT(limit, kills);
    EXPECT_LT(kills, programs);
    EXPECT_NE(programs, std::string::npos);
    // Columns go by keys explained once; every name shows whole somewhere.
    EXPECT_NE(r.out.find("s1 = exact_k_hops_solution_number_1.py,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("s9 = right.py, p1 = hopheap,"), std::string::npos) << r.out;
    for (const std::string& g : kGroups) {
      EXPECT_NE(r.out.find(" secret/" + g + "/01"), std::string::npos) << g;
      EXPECT_NE(r.out.find(" secret/" + g + "/02"), std::string::npos) << g;
    }
    EXPECT_NE(r.out.find("\naudit FAILED: solutions miss their expected verdict ("), std::string::npos);
  }
  // --wide: a row is one line, the full names heading the matrix.
  const RunResult wide = audit("120", {"--wide"});
  ASSERT_EQ(wide.status, 1) << wide.err;
  EXPECT_GT(widest_line(wide.out), 160u);
  EXPECT_NE(wide.out.find("exact_k_hops_solution_number_1.py  exact_k_hops_solution_number_2.py"), std::string::npos);
  EXPECT_EQ(wide.out.find("s1 = "), std::string::npos);
}

TEST_F(WideAudit, JsonCarriesItsSchemaVersion) {
  const nlohmann::json doc = nlohmann::json::parse(slurp(dir_->path() / "audit.json"));
  EXPECT_EQ(doc.at("schema_version"), 1);
  EXPECT_EQ(doc.at("solutions").size(), 9u);
  EXPECT_EQ(doc.at("groups").at(1).at("name"), "secret/" + kGroups[0]);
}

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
  const std::size_t csp = html.find("<meta http-equiv=\"Content-Security-Policy\"");
  html.erase(csp, html.find('>', csp) + 1 - csp);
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
  TempDir profile;
  RunOptions o;
  o.timeout_seconds = 120;
  const RunResult r = run_process(browser,
                                  {"--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                                   "--window-size=" + std::to_string(px) + ",900", "--no-first-run",
                                   "--user-data-dir=" + profile.path().string(), "--dump-dom",
                                   "file://" + (dir / "measured.html")},
                                  "", o);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::size_t at = r.out.find("<pre id=\"measured\">");
  if (at == std::string::npos) return nullptr;
  const std::size_t from = at + 19;
  const std::string raw = r.out.substr(from, r.out.find("</pre>", from) - from);
  std::string text;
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
    EXPECT_GE(client, px - 20);
    EXPECT_LE(m.at("scroll").get<double>(), client) << m;
    EXPECT_GE(m.at("tables").size(), 6u);
    for (const auto& t : m.at("tables")) {
      EXPECT_LE(t.at("right").get<double>(), client) << t;
      EXPECT_LE(t.at("scroll").get<double>(), t.at("width").get<double>()) << t;
    }
    const std::vector<std::string> order = m.at("order");
    const auto at = [&](const std::string& id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
    EXPECT_LT(at("solutions"), at("solution-runs"));
    EXPECT_LT(at("solution-runs"), at("time-limit"));
    EXPECT_LT(at("time-limit"), at("kills-per-group"));
    EXPECT_LT(at("kills-per-group"), at("tests"));
    EXPECT_LT(at("tests"), at("programs"));
    EXPECT_LT(at("programs"), at("matrix"));
    EXPECT_LT(at("matrix"), static_cast<std::ptrdiff_t>(order.size())) << m;
  }
  // Folding sections and the links from the summary need no script.
  const std::string page = slurp(dir_->path() / "audit.html");
  EXPECT_NE(page.find("<details class=\"section\" open><summary><h2 id=\"solutions\">"), std::string::npos);
  EXPECT_NE(page.find("First of each kind: <a href=\"#solution-9\">missed expectation</a>"), std::string::npos);
  EXPECT_NE(page.find("<tr id=\"solution-9\""), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // A wrong answer shows what was printed and what was expected.
  EXPECT_NE(page.find("<span class=\"printed\">got 1</span><span class=\"expected\">want 7</span>"), std::string::npos);
}

}  // namespace
}  // namespace hop::test
