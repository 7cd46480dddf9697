// The audit page: rendered from hand-made audit documents, loaded in
// headless Chromium, and checked in the document the browser built.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "report_package.hpp"
#include "hopsuite/core/executables.hpp"
#include "hopsuite/render/drawing.hpp"
#include "hopsuite/audit/audit.hpp"
#include "hopsuite/audit/drawings.hpp"
#include "hopsuite/core/format.hpp"
#include "hopsuite/render/html.hpp"
#include "hopsuite/render/words.hpp"
#include "programs_report.hpp"
#include "suite_util.hpp"

namespace hop::test {
namespace {

namespace audit = hopsuite::audit;
namespace package = hopsuite::package;
namespace render = hopsuite::render;

std::size_t index_of(std::string_view program) {
  const auto all = solvers::all_programs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].name == program) return i;
  }
  return all.size();
}

// Names a hostile folder could hold; each must show as the text it is.
const std::string kScriptName = "<script>document.documentElement.className='ran'</script>";
const std::string kImageName = "<img src=x onerror=\"document.title='ran'\">&amp;";

std::string chromium() {
  for (const char* name : {"chromium", "chromium-browser"}) {
    const std::string path = hopsuite::find_on_path(name);
    if (!path.empty()) return path;
  }
  return "";
}

// Page options with the report's small tests laid out by `dot`, as the audit does.
hopsuite::render::PageOptions laid_out_by(const audit::Report& report, const std::string& dot, double seconds = 10) {
  hopsuite::render::PageOptions o;
  o.drawings = audit::drawings(dot, hopsuite::render::page_graphs(report, o), seconds);
  return o;
}

// The document as headless Chromium holds it after loading the page.
RunResult dump_dom(const std::string& browser, const std::string& page) {
  TempDir profile;
  RunOptions o;
  o.timeout_seconds = 120;
  return run_process(browser,
                     {"--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                      "--disable-component-update", "--disable-sync", "--no-first-run",
                      "--user-data-dir=" + profile.path().string(), "--dump-dom", "file://" + page},
                     "", o);
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

std::string decoded(std::string s) {
  static const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", "\u00a0"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities) s = replaced(s, from, to);
  return s;
}

// The tags of a serialized document, attribute values blanked; text, where
// a "<" is always escaped, is left out.
std::vector<std::string> tags_of(const std::string& dom) {
  std::vector<std::string> tags;
  for (std::size_t i = 0; i < dom.size(); ++i) {
    if (dom[i] != '<') continue;
    std::string tag;
    for (bool quoted = false; i < dom.size() && (quoted || dom[i] != '>'); ++i) {
      if (dom[i] == '"') quoted = !quoted;
      if (!quoted && dom[i] != '"') tag += dom[i];
    }
    tags.push_back(tag + ">");
  }
  return tags;
}

// The text between `open` and `close` after `from`; `from` moves past it.
std::optional<std::string> between(const std::string& s, std::size_t& from, const std::string& open,
                                   const std::string& close) {
  const std::size_t a = s.find(open, from);
  if (a == std::string::npos) return std::nullopt;
  const std::size_t b = s.find(close, a + open.size());
  if (b == std::string::npos) return std::nullopt;
  from = b + close.size();
  return s.substr(a + open.size(), b - a - open.size());
}

// The elements that start with `open` (up to the value of their first
// attribute), as (that value, what follows up to `close`).
std::vector<std::pair<std::string, std::string>> elements(const std::string& s, const std::string& open,
                                                          const std::string& close) {
  std::vector<std::pair<std::string, std::string>> found;
  std::size_t at = 0;
  while (const auto value = between(s, at, open, "\"")) {
    std::size_t end = at;
    const auto body = between(s, end, "", close);
    if (!body) break;
    found.emplace_back(decoded(*value), *body);
    at = end;
  }
  return found;
}

// A cell of the kill matrix: one of the fifteen's (program, its cell kind)
// or a setter's solution's (solution); the judge's verdict in `judged` and
// as the cell shows it in `shown`; beside a wrong answer, what was printed
// and the answer expected ("got ...", "want ...").
struct Cell {
  std::string test, program, cell, css, text;
  std::string judged{}, shown{}, solution{}, printed{}, expected{};
};

// The kill matrix as the browser built it: one entry per data cell, the
// fifteen's cells or the solutions' cells.
std::vector<Cell> matrix_cells(const std::string& dom, bool solutions = false) {
  std::vector<Cell> cells;
  std::size_t at = 0;
  const auto table = between(dom, at, solutions ? "<table class=\"matrix solution-matrix\">" : "<table class=\"matrix\">",
                             "</table>");
  if (!table) return cells;
  for (const auto& [test, row] : elements(*table, "<tr data-test=\"", "</tr>")) {
    for (const auto& [css, td] : elements(row, "<td class=\"", "</td>")) {
      std::size_t i = 0;
      const auto solution = between(td, i, "data-solution=\"", "\"");
      if (solution.has_value() != solutions) continue;
      i = 0;
      const auto program = between(td, i, "data-program=\"", "\"");
      const auto cell = between(td, i, "data-cell=\"", "\"");
      i = 0;
      const auto judged = between(td, i, "data-judged=\"", "\"");
      std::string text = td.substr(td.find("\">") + 2);
      std::string printed, expected;
      for (auto [kind, into] : {std::pair{"printed", &printed}, std::pair{"expected", &expected}}) {
        const std::string open = "<span class=\"" + std::string(kind) + "\">";
        if (const std::size_t span = text.find(open); span != std::string::npos) {
          std::size_t j = span;
          *into = decoded(between(text, j, open, "</span>").value_or("?"));
          text.erase(span, j - span);
        }
      }
      std::string shown;
      if (const std::size_t span = text.find("<span class=\"judged\">"); span != std::string::npos) {
        std::size_t j = span;
        shown = between(text, j, "<span class=\"judged\">", "</span>").value_or("?");
        text.erase(span);
      }
      cells.push_back({test, decoded(program.value_or("?")), decoded(cell.value_or("?")), css, decoded(text),
                       decoded(judged.value_or("?")), shown, decoded(solution.value_or("")), printed, expected});
    }
  }
  return cells;
}

hopsuite::Outcome answer(std::string out) {
  hopsuite::Outcome o;
  o.kind = hopsuite::OutcomeKind::answer;
  o.out = std::move(out);
  return o;
}

hopsuite::Outcome non_answer(hopsuite::OutcomeKind kind, std::string reason) {
  hopsuite::Outcome o;
  o.kind = kind;
  o.reason = std::move(reason);
  return o;
}

// A test as the engine records it: every program run in memory, those past
// their size limit not started, every run taking 2 ms and 1.4 MiB.
audit::TestRecord record(const std::string& name, const std::string& input_file, const std::string& input,
                         std::optional<std::string> answer_file, std::optional<std::string> answer_bytes) {
  audit::TestRecord t;
  t.files = {name, input_file, std::move(answer_file), "", false};
  audit::validate(t, input, {}, 30, 60);
  t.answer_bytes = std::move(answer_bytes);
  for (const auto& p : solvers::all_programs()) {
    audit::Run run;
    run.started = hopsuite::worth_running(p.name, t.facts(), {});
    if (run.started) run.outcome = hopsuite::outcome_in_memory(p, input);
    run.outcome.seconds = 0.002;
    run.outcome.peak_mib = 1.4;
    t.runs.push_back(run);
  }
  return t;
}

void set_outcome(audit::TestRecord& t, std::string_view program, hopsuite::Outcome o) {
  o.seconds = 0.002;
  o.peak_mib = 1.4;
  t.runs[index_of(program)].outcome = std::move(o);
}

// A folder with every kind of cell and verdict, hostile names among its files.
audit::Report audit_report() {
  using K = hopsuite::OutcomeKind;
  audit::TestRecord first = record("01", "01.in", "4 4 2\n1 2 1\n2 4 10\n1 3 6\n3 4 2\n", "01.ans", "6\n");
  set_outcome(first, "hopsweep", non_answer(K::timeout, "no answer within 3 s"));
  set_outcome(first, "cheapfirst", answer("6"));
  first.runs[index_of("cheapfirst")].outcome.seconds = 0.25;
  first.runs[index_of("cheapfirst")].outcome.peak_mib = 3.1;
  // A cycle: outside the data model, and a wrong answer file.
  audit::TestRecord hostile = record(kScriptName, kScriptName + ".in", "2 2 1\n1 2 3\n2 1 4\n", kImageName, "4\n");
  set_outcome(hostile, "subsettable", non_answer(K::failure, kScriptName));
  set_outcome(hostile, "cheapfirst", non_answer(K::crash, "killed by signal 11"));
  // 40 vertices: too large to draw, the exhaustive solvers not started; no answer file.
  audit::TestRecord large = record("03", "03.in", "40 1 1\n1 2 1\n", std::nullopt, std::nullopt);
  set_outcome(large, "hopsweep", answer("2\n"));
  set_outcome(large, "cheapfirst", answer("1"));
  audit::Report r;
  package_of(r).path = "tests/" + kImageName;
  package_of(r).ignored = {"notes.txt", kScriptName};
  r.tests = {first, hostile, large};
  audit::judge(r);
  r.added = {{kScriptName + "2.in", kImageName + "2", {"gatescan-capped"}}};
  return r;
}

// The one page every browser check looks at; rendered with the real dot.
TEST(AuditPage, RendersInHeadlessChromium) {
  const std::string browser = chromium();
  ASSERT_FALSE(browser.empty()) << "this test needs headless Chromium: install the Debian package chromium "
                                   "(bash scripts/install-deps.sh does)";
  const std::string dot = hopsuite::find_on_path("dot");
  ASSERT_FALSE(dot.empty()) << "this test needs Graphviz's dot: install the Debian package graphviz "
                               "(bash scripts/install-deps.sh does)";
  const audit::Report report = audit_report();
  const hopsuite::render::PageOptions options = laid_out_by(report, dot);
  TempDir dir;
  const std::string page = dir / "audit.html";
  spit(page, hopsuite::render::audit_page(report, options));

  const RunResult r = dump_dom(browser, page);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string& dom = r.out;

  // Every cell of the report, in its place, coloured by its kind.
  std::vector<Cell> want;
  for (const audit::TestRecord& t : report.tests) {
    for (std::size_t i = 0; i < report.programs.size(); ++i) {
      const audit::Run& x = t.runs[i];
      Cell c{t.files.name, std::string(report.programs[i].name), std::string(render::cell_name(x.cell)), "", ""};
      c.css = c.cell == "not held" ? "c-not-held" : "c-" + c.cell;
      // An answer shows as its tokens, anything else as its outcome.
      c.text = !x.started         ? "not run"
               : x.outcome.ok()   ? words(x.outcome.out).at(0)
                                  : std::string(hopsuite::outcome_name(x.outcome.kind));
      // The judge's verdict under the answer, when the run says anything.
      c.judged = render::judged_name(x.judged);
      c.shown = c.judged;
      // A disagreeing answer beside the reference's (all short here).
      if (c.cell == "disagrees") {
        if (x.outcome.ok()) c.printed = "got " + words(x.outcome.out).at(0);
        if (t.reference() != nullptr) c.expected = "want " + words(t.reference()->out).at(0);
      }
      want.push_back(c);
    }
  }
  // Every kind of cell is there to be checked.
  std::set<std::string> kinds;
  for (const Cell& c : want) kinds.insert(c.cell);
  EXPECT_EQ(kinds, (std::set<std::string>{"reference", "agrees", "disagrees", "not held", "limits", "kills", "same",
                                          "inseparable", "invalid"}));
  const std::vector<Cell> got = matrix_cells(dom);
  ASSERT_EQ(got.size(), want.size()) << dom;
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].test + " x " + want[i].program);
    EXPECT_EQ(got[i].test, want[i].test);
    EXPECT_EQ(got[i].program, want[i].program);
    EXPECT_EQ(got[i].cell, want[i].cell);
    EXPECT_EQ(got[i].css, want[i].css);
    EXPECT_EQ(got[i].text, want[i].text);
    EXPECT_EQ(got[i].judged, want[i].judged);
    EXPECT_EQ(got[i].shown, want[i].shown);
    EXPECT_EQ(got[i].printed, want[i].printed);
    EXPECT_EQ(got[i].expected, want[i].expected);
  }
  std::set<std::string> judged;
  for (const Cell& c : want) judged.insert(c.judged);
  EXPECT_EQ(judged, (std::set<std::string>{"", "AC", "WA", "TLE"}));
  // No solution and no time limit: neither their columns nor their sections.
  EXPECT_TRUE(matrix_cells(dom, true).empty());
  for (const char* id : {"id=\"solutions\"", "id=\"time-limit\"", "id=\"unsupported\""}) {
    EXPECT_EQ(dom.find(id), std::string::npos) << id;
  }

  // Verdicts with each program's largest time and memory.
  EXPECT_NE(dom.find("<td class=\"v-bad\" data-verdict=\"survives\">survives every test</td>"
                     "<td class=\"num\">0.250 s</td><td class=\"num\">3.1 MiB</td>"),
            std::string::npos);
  EXPECT_NE(dom.find("<td class=\"v-good\" data-verdict=\"killed\">killed by 01</td><td class=\"num\">"),
            std::string::npos);

  // Hostile names show as text, everywhere they occur, and nothing ran.
  for (const std::string& tag : tags_of(dom)) {
    EXPECT_EQ(tag.rfind("<script", 0), std::string::npos) << tag;
    EXPECT_EQ(tag.rfind("<img", 0), std::string::npos) << tag;
    EXPECT_EQ(tag.find("onerror"), std::string::npos) << tag;
  }
  // The script in the name would have set a class on the root element.
  EXPECT_EQ(dom.rfind("<!DOCTYPE html>\n<html lang=\"en\"><head>", 0), 0u) << dom.substr(0, 200);
  EXPECT_NE(dom.find("<title>hopsuite audit: tests/&lt;img src=x onerror=\"document.title='ran'\"&gt;&amp;amp;</title>"),
            std::string::npos);
  // Names break only between their path segments; one longer than a cell
  // shows (40 characters) is whole on hover and shortened in the middle.
  const std::string joined = replaced(replaced(replaced(dom, "<span class=\"seg\">", ""), "</span><wbr>", ""), "</span>", "");
  std::map<std::string, std::set<std::string>> shown_as;  // full name -> its shortened texts
  for (const auto& [title, body] : elements(joined, "<span class=\"name\" title=\"", "<")) {
    shown_as[title].insert(decoded(body.substr(1)));
  }
  for (const std::string& name : {kScriptName, kScriptName + ".in", kImageName}) {
    SCOPED_TRACE(name);
    ASSERT_GT(name.size(), 40u);
    const auto it = shown_as.find(name);
    ASSERT_NE(it, shown_as.end()) << "not whole on hover";
    for (const std::string& text : it->second) {
      const std::size_t dots = text.find("\u2026");
      ASSERT_NE(dots, std::string::npos) << text;
      const std::string head = text.substr(0, dots), tail = text.substr(dots + std::string("\u2026").size());
      EXPECT_FALSE(head.empty() || tail.empty()) << text;
      EXPECT_EQ(name.rfind(head, 0), 0u) << text;
      EXPECT_TRUE(name.ends_with(tail)) << text;
      EXPECT_LT(head.size() + tail.size(), name.size()) << text;
    }
  }

  // Tests --fix added are named as text too.
  std::size_t added_at = 0;
  const auto added = between(dom, added_at, "<ul class=\"added\">", "</ul>");
  ASSERT_TRUE(added) << dom;
  EXPECT_NE(added->find(replaced(replaced(replaced(kScriptName + "2.in", "&", "&amp;"), "<", "&lt;"), ">", "&gt;")),
            std::string::npos)
      << *added;

  // The small tests drawn, the optimal walk 1 -> 3 -> 4 in red and only it.
  std::map<std::string, std::string> figures;
  for (const auto& [test, body] : elements(dom, "<figure data-test=\"", "</figure>")) figures[test] = body;
  ASSERT_EQ(figures.size(), 2u);  // 03 has 40 vertices
  const std::string& first = figures["01"];
  EXPECT_NE(first.find("k = 2: bottleneck 6 along 1 -&gt; 3 -&gt; 4"), std::string::npos) << first;
  std::map<std::string, std::string> strokes;
  for (const auto& [id, edge] : elements(first, "<g id=\"edge", "</g>")) {
    std::size_t at = 0;
    const auto title = between(edge, at, "<title>", "</title>");
    const auto stroke = between(edge, at, "stroke=\"", "\"");
    strokes[decoded(title.value_or("?"))] = stroke.value_or("?");
  }
  EXPECT_EQ(strokes, (std::map<std::string, std::string>{
                         {"1->2", "black"}, {"2->4", "black"}, {"1->3", "#d62728"}, {"3->4", "#d62728"}}));
  EXPECT_NE(figures[kScriptName].find("bottleneck 3 along 1 -&gt; 2"), std::string::npos);
}

// What the page holds around the drawings, without a browser: no reference
// to anything outside it, and a plain word when dot is missing or fails.
TEST(AuditPage, SelfContainedAndSaysWhyATestIsNotDrawn) {
  const audit::Report report = audit_report();
  TempDir dir;
  write_script(dir, "dot-fails", "echo broken >&2; exit 3");
  write_script(dir, "dot-hangs", "exec sleep 30");
  write_script(dir, "dot-scripts", "cat >/dev/null; echo '<svg><script>x()</script></svg>'");
  struct Row {
    std::string dot;
    double seconds;
    std::string says;
  };
  const std::vector<Row> rows = {
      {hopsuite::find_on_path("dot"), 10, "<svg"},
      {"", 10, "Graphviz's <code>dot</code> command was not found, so the small tests are not drawn."},
      {dir / "dot-fails", 10, "No drawing: dot failed: broken"},
      {dir / "dot-hangs", 0.3, "No drawing: dot: no answer within 0.3 s"},
      {dir / "dot-scripts", 10, "No drawing: dot&#39;s drawing holds more than shapes and text"},
      {dir / "no-such-dot", 10, "No drawing: cannot start"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dot);
    const hopsuite::render::PageOptions o =
        row.dot.empty() ? hopsuite::render::PageOptions{} : laid_out_by(report, row.dot, row.seconds);
    const std::string page = hopsuite::render::audit_page(report, o);
    EXPECT_NE(page.find(row.says), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    for (const char* outside : {"<img", "<link", "url(", "@import", "<iframe", "<object", "<embed"}) {
      EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    }
    // Namespaces of the drawings are the only addresses on the page.
    const std::string without_ns =
        replaced(replaced(page, "xmlns=\"http://www.w3.org/2000/svg\"", ""), "xmlns:xlink=\"http://www.w3.org/1999/xlink\"", "");
    EXPECT_EQ(without_ns.find("://"), std::string::npos);
    EXPECT_NE(page.find("content=\"default-src 'none'; style-src 'unsafe-inline'\""), std::string::npos);
  }
}

// The tests laid out beforehand are the ones the page draws, at the edges of
// the size limits too; the page shows the drawings it is handed as they are
// and starts nothing itself.
TEST(AuditPage, DrawsTheTestsItWasGivenGraphsForAndOnlyThose) {
  // A chain 1 -> 2 -> ... of `m` edges over `n` vertices (m < n), or with
  // one edge's head replaced.
  const auto chain = [](std::int32_t n, std::int32_t m, std::int32_t head = 0) {
    hopsuite::input::Problem p;
    p.n = n;
    p.k = 1;
    for (std::int32_t i = 1; i <= m; ++i) p.edges.push_back({i, i + 1, i});
    if (head != 0) p.edges.back().v = head;
    return p;
  };
  // Past the edge limit: 61 edges among 30 vertices.
  hopsuite::input::Problem dense = chain(30, 29);
  for (std::int32_t i = 0; i < 32; ++i) dense.edges.push_back({1, 2, i});
  hopsuite::input::Problem at_edge_limit = dense;
  at_edge_limit.edges.resize(60);
  struct Row {
    std::string name;
    std::optional<hopsuite::input::Problem> problem;
    bool drawn;
  };
  const std::vector<Row> rows = {
      {"small", chain(4, 3), true},
      {"not-kept", std::nullopt, false},
      {"no-vertex", chain(0, 0), false},
      {"n-at-limit", chain(30, 29), true},
      {"n-past-limit", chain(31, 30), false},
      {"m-at-limit", at_edge_limit, true},
      {"m-past-limit", dense, false},
      {"head-past-n", chain(5, 3, 6), false},
      {"head-below-1", chain(5, 3, -1), false},
  };
  audit::Report report;
  for (const Row& row : rows) {
    audit::TestRecord t;
    t.files = {row.name, row.name + ".in", std::nullopt, "", false};
    t.problem = row.problem;
    report.tests.push_back(t);
  }
  audit::judge(report);

  hopsuite::render::PageOptions o;
  const std::map<std::size_t, std::string> graphs = hopsuite::render::page_graphs(report, o);
  std::map<std::size_t, audit::Svg> svgs;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(hopsuite::render::page_draws(report.tests[i], o), rows[i].drawn);
    EXPECT_EQ(graphs.count(i), rows[i].drawn ? 1u : 0u);
    if (!graphs.count(i)) continue;
    // The graph is the one `hopsuite dot` would write, without its comments.
    const hopsuite::input::Problem& p = *rows[i].problem;
    EXPECT_EQ(graphs.at(i), hopsuite::render::dot_graph(p, hopsuite::render::best_walk(p), {}));
    svgs[i] = i == 0 ? audit::Svg{"", "dot: <no answer>"} : audit::Svg{"<svg>drawing " + rows[i].name + "</svg>", ""};
  }
  o.drawings = svgs;
  const std::string page = hopsuite::render::audit_page(report, o);
  std::map<std::string, std::string> figures;
  for (const auto& [test, body] : elements(page, "<figure data-test=\"", "</figure>")) figures[test] = body;
  std::set<std::string> drawn, want;
  for (const auto& [test, body] : figures) drawn.insert(test);
  for (const Row& row : rows) {
    if (row.drawn) want.insert(row.name);
  }
  EXPECT_EQ(drawn, want);
  EXPECT_NE(figures["small"].find("<p class=\"note\">No drawing: dot: &lt;no answer&gt;</p>"), std::string::npos);
  EXPECT_TRUE(figures["n-at-limit"].ends_with("</figcaption>\n<svg>drawing n-at-limit</svg>")) << figures["n-at-limit"];

  // Drawings that name no drawn test change nothing; none at all: dot was not found.
  o.drawings->emplace(rows.size() + 5, audit::Svg{"<svg>stray</svg>", ""});
  o.drawings->emplace(1, audit::Svg{"<svg>not kept</svg>", ""});
  EXPECT_EQ(hopsuite::render::audit_page(report, o), page);
  o.drawings.reset();
  const std::string without = hopsuite::render::audit_page(report, o);
  EXPECT_EQ(without.find("<figure"), std::string::npos);
  EXPECT_NE(without.find("<p class=\"note no-dot\">"), std::string::npos);
}

// A report with nothing in it, or with tests that hold fewer runs than
// there are programs, still makes a whole page.
TEST(AuditPage, RendersReportsWithPartsMissing) {
  hopsuite::render::PageOptions o;
  audit::Report empty;
  audit::judge(empty);
  audit::Report short_runs = audit_report();
  short_runs.tests[0].runs.resize(2);
  for (const audit::Report& r : {empty, short_runs}) {
    const std::string page = hopsuite::render::audit_page(r, o);
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
  }
  EXPECT_NE(hopsuite::render::audit_page(short_runs, o).find("<td class=\"c-none\" data-program=\"subsettable\" data-cell=\"\">"),
            std::string::npos);
}

// A package: a sample, a group with validator arguments (one word unknown,
// one malformed) under a hostile name, a group that kills nothing new, one
// that kills nothing at all, a
// fault of the package, an untidy answer and a Polygon-style added test.
audit::Report package_report() {
  const std::string path = "4 4 2\n1 2 1\n2 4 10\n1 3 6\n3 4 2\n";
  const std::string unit = "4 3 3\n2 3 1\n3 4 1\n1 2 1\n";
  const std::string hostile = "secret/" + kImageName;
  struct Made {
    std::string name, group, input, answer;
  };
  const std::vector<Made> made = {
      {"sample/01", "sample", path, "6\n"},
      {hostile + "/01", hostile, unit, "1"},  // right, but without its line end
      {hostile + "/02", hostile, path, "6\n"},
      {"secret/weak/01", "secret/weak", path, "6\n"},
      {"secret/none/01", "secret/none", "2 1 1\n1 2 3\n", "3\n"},  // no variant goes wrong here
  };
  audit::Report r;
  package_of(r).layout = package::Layout::package;
  package_of(r).path = "pkg";
  for (const Made& m : made) {
    audit::TestRecord t = record(m.name, "data/" + m.name + ".in", m.input, "data/" + m.name + ".ans", m.answer);
    t.files.group = m.group;
    t.files.sample = m.group == "sample";
    r.tests.push_back(t);
  }
  r.groups = {{{"sample", "", "", {}}, {}, {}, {}, {}},
              {{hostile, "--max-n 10 --frobnicate " + kScriptName + " --max-k x", "data/" + hostile + "/test_group.yaml",
                hopsuite::input::parse_bound_args("--max-n 10 --frobnicate " + kScriptName + " --max-k x")},
               {}, {}, {}, {}},
              {{"secret/weak", "", "", {}}, {}, {}, {}, {}},
              {{"secret/none", "", "", {}}, {}, {}, {}, {}}};
  r.package_errors = {"data/secret/" + kScriptName + ".ans has no .in"};
  audit::judge(r);
  r.identical = {{"sample/01", hostile + "/02", "secret/weak/01"}};
  package::Added added{"added/" + kScriptName + ".in", "added/03.a", {"cheapfirst"}};
  added.name = "tests/05";
  added.test_line = "<test method=\"manual\" description=\"" + kScriptName + "\"/>";
  added.index = 5;
  r.added = {added};
  return r;
}

// Text as the browser serializes it: only "&", "<" and ">" escaped.
std::string in_text(const std::string& raw) {
  return replaced(replaced(replaced(raw, "&", "&amp;"), "<", "&lt;"), ">", "&gt;");
}

// The value of attribute `name` in the start of `element`, decoded.
std::string attribute(const std::string& element, const std::string& name) {
  std::size_t at = 0;
  return decoded(between(element, at, " " + name + "=\"", "\"").value_or("?"));
}

TEST(AuditPage, APackageShowsEachGroupWithItsTestsKillsAndFaults) {
  const std::string browser = chromium();
  ASSERT_FALSE(browser.empty()) << "this test needs headless Chromium: install the Debian package chromium";
  const audit::Report report = package_report();
  // The report is what the page is meant to show.
  ASSERT_EQ(report.groups.size(), 4u);
  ASSERT_EQ(report.groups[1].group.narrowing.unknown.size(), 2u);
  ASSERT_FALSE(report.groups[1].group.narrowing.errors.empty());
  ASSERT_FALSE(report.groups[0].kills.empty());
  ASSERT_FALSE(report.groups[2].kills.empty());
  ASSERT_TRUE(report.groups[3].kills.empty());
  ASSERT_EQ(report.tests[1].answer_status, audit::AnswerStatus::untidy);
  ASSERT_GE(report.adds_nothing.size(), 2u);
  ASSERT_EQ(report.adds_nothing.back(), "secret/none/01");

  TempDir dir;
  const std::string page = dir / "audit.html";
  spit(page, hopsuite::render::audit_page(report, {}));
  const RunResult run = dump_dom(browser, page);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& dom = run.out;
  for (const std::string& tag : tags_of(dom)) {
    EXPECT_EQ(tag.rfind("<script", 0), std::string::npos) << tag;
    EXPECT_EQ(tag.rfind("<img", 0), std::string::npos) << tag;
    EXPECT_EQ(tag.rfind("<test", 0), std::string::npos) << tag;
  }
  EXPECT_NE(dom.find("<h1>hopsuite audit of <code>pkg</code> (package)</h1>"), std::string::npos);

  // Faults of the package and of a group's arguments lead the summary; the
  // untidy answer is a warning.
  std::size_t at = 0;
  const auto faults = between(dom, at, "<ul class=\"faults\">", "</ul>");
  ASSERT_TRUE(faults) << dom;
  EXPECT_EQ(faults->find("<li>package fault: data/secret/" + in_text(kScriptName) + ".ans has no .in</li>"),
            1u) << *faults;
  EXPECT_NE(faults->find("fault in the validator arguments of group secret/" + in_text(kImageName) +
                         ": --max-k needs a 32-bit integer"),
            std::string::npos) << *faults;
  EXPECT_EQ(faults->find("not canonical"), std::string::npos);
  at = 0;
  const auto warnings = between(dom, at, "<ul class=\"warnings\">", "</ul>");
  ASSERT_TRUE(warnings) << dom;
  EXPECT_NE(warnings->find("not canonical"), std::string::npos);

  // One section per group, holding exactly its tests' rows with their cells.
  const auto sections = elements(dom, "<section class=\"group\" id=\"", "</section>");
  ASSERT_EQ(sections.size(), report.groups.size());
  const std::vector<Cell> whole = matrix_cells(dom);
  ASSERT_EQ(whole.size(), report.tests.size() * report.programs.size());
  for (std::size_t g = 0; g < report.groups.size(); ++g) {
    const audit::GroupReport& group = report.groups[g];
    const std::string& body = sections[g].second;
    SCOPED_TRACE(group.group.name);
    EXPECT_EQ(attribute(body, "data-group"), group.group.name);
    std::size_t from = 0;
    const auto table = between(body, from, "<table class=\"matrix group-matrix\">", "</table>");
    ASSERT_TRUE(table) << body;
    std::vector<std::string> rows;
    std::size_t cells = 0;
    for (const auto& [test, row] : elements(*table, "<tr data-test=\"", "</tr>")) {
      rows.push_back(test);
      for (const auto& [css, td] : elements(row, "<td class=\"", "</td>")) {
        // The same cell as in the whole package's matrix.
        const std::size_t t = group.tests.at(rows.size() - 1);
        EXPECT_EQ(css, whole.at(t * report.programs.size() + cells % report.programs.size()).css);
        ++cells;
      }
    }
    std::vector<std::string> want;
    for (std::size_t t : group.tests) want.push_back(report.tests[t].files.name);
    EXPECT_EQ(rows, want);
    EXPECT_EQ(cells, want.size() * report.programs.size());
    // The variants it kills, in the section and in the table of kills per group.
    std::string kills;
    for (std::string_view k : group.kills) kills += (kills.empty() ? "" : " ") + ("<span class=\"mono\">" + std::string(k) + "</span>");
    EXPECT_NE(body.find(group.kills.empty() ? "<p class=\"kills\">Kills no variant.</p>"
                                            : "<p class=\"kills\">Kills " + kills + "</p>"),
              std::string::npos) << body;
    std::size_t t_at = 0;
    const auto per_group = between(dom, t_at, "<table class=\"kills-per-group\">", "</table>");
    ASSERT_TRUE(per_group);
    for (const auto& [variant, row] : elements(*per_group, "<tr data-variant=\"", "</tr>")) {
      const bool killed = std::find(group.kills.begin(), group.kills.end(), variant) != group.kills.end();
      const auto tds = elements(row, "<td class=\"", "</td>");
      ASSERT_EQ(tds.size(), report.groups.size() + 1) << row;
      EXPECT_EQ(attribute(tds[g].second, "data-group"), group.group.name);
      EXPECT_EQ(attribute(tds[g].second, "data-killed"), killed ? "yes" : "no") << variant;
      EXPECT_EQ(tds[g].first, killed ? "c-kills" : "c-same") << variant;
    }
  }
  // The hostile group: its arguments as written, the words not applied, its fault.
  const std::string& hostile = sections[1].second;
  EXPECT_NE(hostile.find("<code>--max-n 10 --frobnicate " + in_text(kScriptName) + " --max-k x</code>"),
            std::string::npos) << hostile;
  EXPECT_NE(hostile.find("Not hopsuite bound options, not applied: <span class=\"mono\">--frobnicate</span>"),
            std::string::npos) << hostile;
  EXPECT_NE(hostile.find("Fault in the validator arguments: --max-k needs"), std::string::npos) << hostile;
  // Arguments with a fault put no bound in force, and bounds nobody set are never listed.
  EXPECT_EQ(hostile.find("never-reached"), std::string::npos) << hostile;

  // The notes under the matrix, the added test and its <test> line as text.
  at = 0;
  const auto weak = between(dom, at, "<ul class=\"adds-nothing\">", "</ul>");
  ASSERT_TRUE(weak);
  std::string want_weak = "\n";
  for (const std::string& t : report.adds_nothing) want_weak += "<li class=\"mono\">" + in_text(t) + "</li>\n";
  EXPECT_EQ(*weak, want_weak);
  at = 0;
  const auto identical = between(dom, at, "<ul class=\"identical\">", "</ul>");
  ASSERT_TRUE(identical);
  EXPECT_NE(identical->find("sample/01</span> = <span class=\"mono\">secret/" + in_text(kImageName)),
            std::string::npos) << *identical;
  at = 0;
  const auto added = between(dom, at, "<ul class=\"added\">", "</ul>");
  ASSERT_TRUE(added);
  EXPECT_NE(added->find("add to problem.xml as test 5: <code class=\"test-line\">&lt;test method=\"manual\" "
                        "description=\"&lt;script&gt;"),
            std::string::npos) << *added;

  // Under --strict the untidy answer is a fault; a flat folder has no groups
  // but still the notes on bounds reached.
  audit::Report strict = report;
  strict.settings.strict = true;
  audit::judge(strict);
  const std::string strict_page = hopsuite::render::audit_page(strict, {});
  at = 0;
  const auto strict_faults = between(strict_page, at, "<ul class=\"faults\">", "</ul>");
  ASSERT_TRUE(strict_faults);
  EXPECT_NE(strict_faults->find("is not canonical"), std::string::npos);
  EXPECT_EQ(strict_page.find("<ul class=\"warnings\">"), std::string::npos);
  const std::string flat = hopsuite::render::audit_page(audit_report(), {});
  EXPECT_EQ(flat.find("<section class=\"group\""), std::string::npos);
  EXPECT_EQ(flat.find("<table class=\"kills-per-group\""), std::string::npos);
  EXPECT_NE(flat.find("<h1>hopsuite audit of <code>tests/"), std::string::npos);
  EXPECT_NE(flat.find("</code></h1>"), std::string::npos);
  EXPECT_NE(flat.find("<h2 id=\"reached\">Bounds reached by all tests</h2>"), std::string::npos);
}

// Two tests, a time limit of 1 s and two solutions: one accepted
// everywhere but slow enough to break the margin, one (under a hostile
// folder) with a wrong answer on 02 timed again alone; a package
// submission hopsuite cannot run.
audit::Report solutions_report() {
  const std::string right = "sols/right.cpp", wrong = kImageName + "/wrong.cpp";
  audit::Report r;
  package_of(r).path = "tests";
  r.time.seconds = 1.0;
  r.time.from = audit::TimeFrom::option;
  for (const std::string& name : {right, wrong}) {
    audit::SolutionVerdict v;
    v.name = name;
    r.solutions.push_back(v);
  }
  const auto solution_run = [](std::string out, double cpu, bool retimed = false) {
    audit::Run run;
    run.outcome = answer(std::move(out));
    run.outcome.seconds = run.outcome.cpu_seconds = cpu;
    run.outcome.peak_mib = 2.5;
    run.retimed = retimed;
    return run;
  };
  audit::TestRecord first = record("01", "01.in", "4 4 2\n1 2 1\n2 4 10\n1 3 6\n3 4 2\n", "01.ans", "6\n");
  first.solution_runs = {solution_run("6\n", 0.2), solution_run("6\n", 0.1)};
  audit::TestRecord second = record("02", "02.in", "3 2 2\n1 2 5\n2 3 7\n", "02.ans", "7\n");
  second.solution_runs = {solution_run("7\n", 0.7), solution_run("5\n", 0.3, true)};
  r.tests = {first, second};
  r.time.retimed = 1;
  r.unsupported = {{"submissions/other/" + kScriptName + ".kt", *hopsuite::solutions::expectation_named("accepted"),
                    false, "Kotlin is not supported"}};
  audit::judge(r);
  return r;
}

TEST(AuditPage, SolutionsTheirVerdictsPerTestAndTheTimeLimit) {
  const std::string browser = chromium();
  ASSERT_FALSE(browser.empty()) << "this test needs headless Chromium: install the Debian package chromium";
  const audit::Report report = solutions_report();
  // The report is what the page is meant to show.
  ASSERT_EQ(report.solutions.size(), 2u);
  ASSERT_TRUE(report.solutions[0].met);
  ASSERT_FALSE(report.solutions[1].met);
  ASSERT_EQ(report.solutions[1].shown_by, "02");
  ASSERT_FALSE(report.time.margin_ok);
  const std::vector<std::string> lines = render::time_limit_lines(report.time);
  ASSERT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("WARNING", 0) == 0; }), 1);

  TempDir dir;
  const std::string page = dir / "audit.html";
  spit(page, hopsuite::render::audit_page(report, {}));
  const RunResult run = dump_dom(browser, page);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& dom = run.out;
  for (const std::string& tag : tags_of(dom)) {
    EXPECT_EQ(tag.rfind("<script", 0), std::string::npos) << tag;
    EXPECT_EQ(tag.rfind("<img", 0), std::string::npos) << tag;
  }

  // The miss leads the summary's faults.
  std::size_t at = 0;
  const auto faults = between(dom, at, "<ul class=\"faults\">", "</ul>");
  ASSERT_TRUE(faults) << dom;
  EXPECT_NE(faults->find("<li>solution " + in_text(kImageName) + "/wrong.cpp: MISSED accepted: WA on 02 (permitted AC)</li>"),
            std::string::npos) << *faults;

  // One row per solution: expected, met or missed, the test that shows it, its largest CPU time.
  // Each row has the id the summary links to.
  const auto rows = elements(dom, "<tr id=\"solution-", "</tr>");
  ASSERT_EQ(rows.size(), report.solutions.size()) << dom;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const audit::SolutionVerdict& v = report.solutions[i];
    SCOPED_TRACE(v.name);
    EXPECT_EQ(rows[i].first, std::to_string(i + 1));
    EXPECT_EQ(rows[i].second.rfind(" data-solution=\"", 0), 0u) << rows[i].second;
    EXPECT_EQ(attribute(rows[i].second, "data-solution"), v.name);
    const auto tds = elements(rows[i].second, "<td class=\"", "</td>");
    ASSERT_EQ(tds.size(), 6u) << rows[i].second;
    EXPECT_EQ(tds[1].second, ">accepted");
    EXPECT_EQ(tds[2].first, v.met ? "v-good" : "v-bad");
    EXPECT_EQ(decoded(tds[2].second.substr(tds[2].second.find("\">") + 2)), render::solution_text(v));
    EXPECT_EQ(tds[3].second, ">" + v.shown_by);
    EXPECT_EQ(tds[4].second, ">" + hopsuite::seconds_scaled(v.max_cpu_seconds));
  }
  EXPECT_EQ(render::solution_text(report.solutions[1]), "MISSED accepted: WA on 02 (permitted AC)");
  EXPECT_EQ(report.solutions[0].max_cpu_seconds, 0.7);

  // In the matrix, a column per solution after the fifteen, headed by its
  // file name, a verdict per test; the cell that shows the miss outlined.
  at = 0;
  const auto table = between(dom, at, "<table class=\"matrix solution-matrix\">", "</table>");
  ASSERT_TRUE(table);
  EXPECT_NE(table->find("<th>Test</th><th class=\"program solution\" title=\"sols/right.cpp\">right.cpp</th>"
                        "<th class=\"program solution\" title=\"" + replaced(in_text(kImageName), "\"", "&quot;") +
                        "/wrong.cpp\">wrong.cpp</th></tr>"),
            std::string::npos) << *table;
  const std::vector<Cell> cells = matrix_cells(dom, true);
  struct Want {
    std::string test, solution, css, judged, shown, printed{}, expected{};
  };
  const std::vector<Want> want = {
      {"01", "sols/right.cpp", "solution-run j-accepted", "AC", "AC"},
      {"01", kImageName + "/wrong.cpp", "solution-run j-accepted", "AC", "AC"},
      {"02", "sols/right.cpp", "solution-run j-accepted", "AC", "AC"},
      {"02", kImageName + "/wrong.cpp", "solution-run j-wrong-answer shows-miss", "WA", "WA*", "got 5", "want 7"},
  };
  ASSERT_EQ(cells.size(), want.size()) << *table;
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].test + " x " + want[i].solution);
    EXPECT_EQ(cells[i].test, want[i].test);
    EXPECT_EQ(cells[i].solution, want[i].solution);
    EXPECT_EQ(cells[i].css, want[i].css);
    EXPECT_EQ(cells[i].judged, want[i].judged);
    EXPECT_EQ(cells[i].text, want[i].shown);
    EXPECT_EQ(cells[i].printed, want[i].printed);
    EXPECT_EQ(cells[i].expected, want[i].expected);
  }
  // The fifteen's cells are all still there, each with its verdict.
  const std::vector<Cell> programs = matrix_cells(dom);
  ASSERT_EQ(programs.size(), report.tests.size() * report.programs.size());
  EXPECT_EQ(programs[0].judged, "AC");
  EXPECT_EQ(programs[0].shown, "AC");

  // The time limit in the terminal's words, the warning marked.
  at = 0;
  const auto time = between(dom, at, "<ul class=\"time-limit\">", "</ul>");
  ASSERT_TRUE(time) << dom;
  std::string want_time = "\n";
  for (const std::string& l : lines) {
    want_time += (l.rfind("WARNING", 0) == 0 ? "<li class=\"v-warn\">" : "<li>") + in_text(l) + "</li>\n";
  }
  EXPECT_EQ(*time, want_time);
  EXPECT_NE(time->find("WARNING: the slowest accepted run x 2.0 = 1.4 s exceeds the time limit"), std::string::npos);

  // The submission not run, named as text.
  at = 0;
  const auto unsupported = between(dom, at, "<ul class=\"unsupported\">", "</ul>");
  ASSERT_TRUE(unsupported) << dom;
  EXPECT_EQ(*unsupported, "\n<li><span class=\"mono\">submissions/other/" + in_text(kScriptName) +
                              ".kt</span> (accepted): Kotlin is not supported</li>\n");

  // A time limit alone: its section, no solutions.
  audit::Report limit_only = solutions_report();
  limit_only.solutions.clear();
  limit_only.unsupported.clear();
  for (audit::TestRecord& t : limit_only.tests) t.solution_runs.clear();
  audit::judge(limit_only);
  const std::string limit_page = hopsuite::render::audit_page(limit_only, {});
  EXPECT_NE(limit_page.find("<h2 id=\"time-limit\">Time limit</h2>"), std::string::npos);
  EXPECT_EQ(limit_page.find("<h2 id=\"solutions\">"), std::string::npos);
  EXPECT_EQ(limit_page.find("data-solution="), std::string::npos);
}

// The package's own validators and checker: a folded section among the
// setter's, a row per program, every hole with its bytes as they are.
TEST(AuditPage, ThePackagesValidatorsAndCheckerWithTheirHoles) {
  const std::string browser = chromium();
  ASSERT_FALSE(browser.empty()) << "this test needs headless Chromium: install the Debian package chromium";
  const audit::Report report = programs_report();
  TempDir dir;
  const std::string page = dir / "audit.html";
  spit(page, hopsuite::render::audit_page(report, {}));
  const RunResult run = dump_dom(browser, page);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& dom = run.out;
  for (const std::string& tag : tags_of(dom)) EXPECT_EQ(tag.rfind("<script", 0), std::string::npos) << tag;

  const std::size_t section = dom.find("<details class=\"section\" open=\"\"><summary><h2 id=\"package-programs\">The "
                                       "package's validators and checker</h2></summary>");
  ASSERT_NE(section, std::string::npos) << dom;
  // Among the setter's sections: after their solutions and time limit, before the tests and the fifteen.
  EXPECT_LT(dom.find("<h2 id=\"time-limit\">"), section);
  EXPECT_GT(dom.find("<h2 id=\"tests\">"), section);
  EXPECT_GT(dom.find("<h2 id=\"programs\">"), section);
  EXPECT_NE(dom.find("<p class=\"note checker-judges\">Your solutions' answers are judged by the package's checker; "
                     "the fifteen programs' kills by hopsuite's own comparison (tokens).</p>"),
            std::string::npos);

  // A row per program: kind, path, how it was built (or why it was not run), counts, holes.
  const auto rows = elements(dom, "<tr id=\"package-program-", "</tr>");
  ASSERT_EQ(rows.size(), report.package_programs.size()) << dom;
  struct Want {
    std::string path, kind, built, counts, holes;
  };
  const std::vector<Want> want = {
      {"input_validators/strict", "input validator", "C++ from the folder",
       "accepts 1 of 1 test; rejects 40 of 41 invalid inputs; accepts 5 of 6 valid inputs at the bounds", "2"},
      {"output_validator", "checker (testlib)", "C++",
       "accepts 15 of 15 right outputs; rejects 37 of 38 wrong outputs; judged 1 answer of your solutions", "1"},
      {"input_validators/extra.ctd", "input validator", "not run: a ctd validator: hopsuite does not run that language",
       "", ""},
  };
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].path);
    EXPECT_EQ(rows[i].first, std::to_string(i + 1));
    EXPECT_EQ(attribute(rows[i].second, "data-program"), want[i].path);
    std::vector<std::string> texts;
    std::size_t at = 0;
    while (const auto td = between(rows[i].second, at, "<td", "</td>")) {
      std::string text = td->substr(td->find('>') + 1);
      // Names break only between their segments: the markup around them goes.
      text = replaced(replaced(replaced(text, "<span class=\"seg\">", ""), "</span>", ""), "<wbr>", "");
      texts.push_back(decoded(text));
    }
    ASSERT_EQ(texts.size(), 6u) << rows[i].second;
    EXPECT_EQ(texts[0], want[i].kind);
    EXPECT_EQ(texts[1], want[i].path);
    EXPECT_EQ(texts[2], want[i].built);
    EXPECT_EQ(texts[3], want[i].counts);
    EXPECT_EQ(texts[4], want[i].holes);
    EXPECT_EQ(attribute(rows[i].second, "data-holes"), want[i].holes);
  }

  // Every hole, its bytes in a block as they are; a control byte is not text.
  const auto holes = elements(dom, "<li class=\"hole\" id=\"hole-", "</li>");
  ASSERT_EQ(holes.size(), 3u) << dom;
  EXPECT_EQ(attribute(holes[0].second, "data-kind"), "accepts-invalid-probe");
  EXPECT_NE(holes[0].second.find("<strong>accepts an invalid input: two-blanks (probe for group secret/g1)</strong>"),
            std::string::npos) << holes[0].second;
  EXPECT_NE(holes[0].second.find("<p class=\"rule\">Rule: one blank between numbers</p>"), std::string::npos);
  EXPECT_NE(holes[0].second.find("<pre class=\"input\">3 2 2\n1 2   5\n2 3 7\n</pre>"), std::string::npos)
      << holes[0].second;
  EXPECT_NE(holes[1].second.find("<code>n too large\xEF\xBF\xBD[31m</code>"), std::string::npos) << holes[1].second;
  EXPECT_NE(holes[1].second.find("probe for the tests outside any group"), std::string::npos);
  EXPECT_EQ(attribute(holes[2].second, "data-kind"), "accepts-wrong-output");
  EXPECT_NE(holes[2].second.find("<pre class=\"output\">8\n</pre>"), std::string::npos) << holes[2].second;
  EXPECT_NE(holes[2].second.find("<pre class=\"answer\">7\n</pre>"), std::string::npos) << holes[2].second;
  EXPECT_EQ(holes[2].second.find("class=\"input\""), std::string::npos) << holes[2].second;

  // The summary names them; the first-faults line links the first.
  std::size_t at = 0;
  const auto faults = between(dom, at, "<ul class=\"faults\">", "</ul>");
  ASSERT_TRUE(faults) << dom;
  EXPECT_NE(faults->find("<li>output_validator: accepts a wrong output: reference + 1 (test secret/g1/01)</li>"),
            std::string::npos) << *faults;
  EXPECT_NE(faults->find("(checker: expected 7, got 8)</li>"), std::string::npos) << *faults;
  EXPECT_NE(dom.find("<a href=\"#hole-1\">3 holes in the package's validators and checker</a>"), std::string::npos);

  // Under the solution's wrong answer, the checker's word.
  const std::vector<Cell> cells = matrix_cells(dom, true);
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0].judged, "WA");
  EXPECT_NE(cells[0].text.find("<span class=\"checker\">checker: expected 7, got 8</span>"), std::string::npos)
      << cells[0].text;

  // Without the package's programs, the page is as it was: no section, no style for it.
  audit::Report none = report;
  none.package_programs.clear();
  none.checker_judges = false;
  none.tests[0].solution_runs[0].checker.reset();
  audit::judge(none);
  const std::string plain = hopsuite::render::audit_page(none, {});
  for (const char* word : {"package-programs", "ul.holes", "hole-", "checker"}) {
    EXPECT_EQ(plain.find(word), std::string::npos) << word;
  }
}

TEST(AuditPage, EscapesMarkupAndReplacesBytesThatAreNotUtf8) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<a href='x'>&\"", "&lt;a href=&#39;x&#39;&gt;&amp;&quot;"},
      {"caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x98\x80"},
      {"a\xFFz", "a\xEF\xBF\xBDz"},
      {"\xC3", "\xEF\xBF\xBD"},                              // cut short
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},              // overlong '/'
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {std::string("a\0b\x1b", 4), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
      {"d\x7f\xC2\x9B\xC2\xA0", "d\xEF\xBF\xBD\xEF\xBF\xBD\xC2\xA0"},  // DEL and U+009B; U+00A0 is text
      {"tab\tline\n", "tab\tline\n"},
  };
  for (const auto& [raw, want] : cases) {
    EXPECT_EQ(hopsuite::render::html_escaped(raw), want) << raw;
  }
}

}  // namespace
}  // namespace hop::test
