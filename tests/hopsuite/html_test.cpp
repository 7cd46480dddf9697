// The audit page: rendered from hand-made audit documents, loaded in
// headless Chromium, and checked in the document the browser built.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>

#include "hopsuite/render/drawing.hpp"
#include "hopsuite/render/html.hpp"
#include "suite_util.hpp"

namespace hop::test {
namespace {

using nlohmann::json;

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

struct Cell {
  std::string test, program, cell, css, text;
};

// The kill matrix as the browser built it: one entry per data cell.
std::vector<Cell> matrix_cells(const std::string& dom) {
  std::vector<Cell> cells;
  std::size_t at = 0;
  const auto table = between(dom, at, "<table class=\"matrix\">", "</table>");
  if (!table) return cells;
  for (const auto& [test, row] : elements(*table, "<tr data-test=\"", "</tr>")) {
    for (const auto& [css, td] : elements(row, "<td class=\"", "</td>")) {
      std::size_t i = 0;
      const auto program = between(td, i, "data-program=\"", "\"");
      const auto cell = between(td, i, "data-cell=\"", "\"");
      cells.push_back({test, decoded(program.value_or("?")), decoded(cell.value_or("?")), css,
                       decoded(td.substr(td.find('>') + 1))});
    }
  }
  return cells;
}

json run(const std::string& program, const std::string& outcome, const json& answer, const std::string& cell,
         const std::string& reason = "") {
  return {{"program", program}, {"outcome", outcome}, {"answer", answer}, {"reason", reason},
          {"seconds", 0.002},   {"peak_mib", 1.4},    {"cell", cell}};
}

// A folder with every kind of cell and verdict, hostile names among its files.
json audit_document() {
  const std::vector<std::string> programs = {"hopheap", "hopsweep", "subsettable", "gatescan-capped",
                                             "hopheap-bare", "cheapfirst"};
  json tests = json::array();
  tests.push_back({{"name", "01"}, {"input", "01.in"}, {"answer_file", "01.ans"}, {"n", 4}, {"m", 4},
                   {"k", 2}, {"valid", true}, {"problems", json::array()}, {"unit_weights", false},
                   {"reference", "6"}, {"answer_status", "right"},
                   {"runs", json::array({run("hopheap", "answer", "6\n", "reference"), run("hopsweep", "answer", "6\n", "agrees"),
                             run("subsettable", "answer", "6\n", "agrees"),
                             run("gatescan-capped", "answer", "1", "kills"),
                             run("hopheap-bare", "answer", "6", "inseparable"),
                             run("cheapfirst", "answer", "6", "same")})}});
  tests.push_back({{"name", kScriptName}, {"input", kScriptName + ".in"}, {"answer_file", kImageName},
                   {"n", 2}, {"m", 2}, {"k", 1}, {"valid", false},
                   {"problems", json::array({"2:1: directed cycle 1 -> 2 -> 1 (triples 1, 2): the graph must be acyclic " + kImageName})},
                   {"unit_weights", false}, {"reference", "3"}, {"answer_status", "wrong"},
                   {"runs", json::array({run("hopheap", "answer", "3\n", "reference"), run("hopsweep", "answer", "3\n", "invalid"),
                             run("subsettable", "failure", nullptr, "invalid", kScriptName),
                             run("gatescan-capped", "answer", "3", "invalid"),
                             run("hopheap-bare", "answer", "3", "invalid"),
                             run("cheapfirst", "crash", nullptr, "invalid", "killed by signal 11")})}});
  tests.push_back({{"name", "03"}, {"input", "03.in"}, {"answer_file", nullptr}, {"n", 40}, {"m", 1},
                   {"k", 1}, {"valid", true}, {"problems", json::array()}, {"unit_weights", true},
                   {"reference", "1"}, {"answer_status", "missing"},
                   {"runs", json::array({run("hopheap", "answer", "1\n", "reference"), run("hopsweep", "answer", "2\n", "disagrees"),
                             run("subsettable", "timeout", nullptr, "limits", "no answer within 3 s"),
                             run("gatescan-capped", "answer", "1", "same"),
                             run("hopheap-bare", "answer", "1", "inseparable")})}});  // cheapfirst: no run
  json verdicts = json::array();
  const std::vector<std::vector<std::string>> v = {
      {"hopheap", "reference", "agrees", "agrees"},
      {"hopsweep", "reference", "disagrees", "disagrees on 03"},
      {"subsettable", "reference", "limits", "no answer within the limits on 03"},
      {"gatescan-capped", "variant", "killed", "killed by 01"},
      {"hopheap-bare", "variant", "inseparable", "cannot be told apart from hopheap by tokens"},
      {"cheapfirst", "variant", "survives", "survives"}};
  for (const auto& p : v) {
    verdicts.push_back({{"name", p[0]}, {"role", p[1]}, {"verdict", p[2]}, {"text", p[3]},
                        {"tests", p[2] == "killed" ? json::array({"01"}) : json::array()},
                        {"max_seconds", 0.25}, {"max_peak_mib", 3.1}});
  }
  return {{"tool", "hopsuite audit"}, {"folder", "tests/" + kImageName}, {"compare", "tokens"},
          {"limits", {{"seconds", 10.0}, {"memory_mib", 2048}}}, {"exit_status", 1},
          {"ignored", json::array({"notes.txt", kScriptName})}, {"added", json::array()}, {"tests", tests},
          {"programs", verdicts}};
}

std::map<std::string, std::string> audit_inputs() {
  std::string large = "40 1 1\n1 2 1\n";
  return {{"01.in", "4 4 2\n1 2 1\n2 4 10\n1 3 6\n3 4 2\n"},
          {kScriptName + ".in", "2 2 1\n1 2 3\n2 1 4\n"},
          {"03.in", large}};
}

// The one page every browser check looks at; rendered with the real dot.
TEST(AuditPage, RendersInHeadlessChromium) {
  const std::string browser = chromium();
  ASSERT_FALSE(browser.empty()) << "this test needs headless Chromium: install the Debian package chromium "
                                   "(bash scripts/install-deps.sh does)";
  const std::string dot = hopsuite::find_on_path("dot");
  ASSERT_FALSE(dot.empty()) << "this test needs Graphviz's dot: install the Debian package graphviz "
                               "(bash scripts/install-deps.sh does)";
  const json doc = audit_document();
  hopsuite::PageOptions options;
  options.dot = dot;
  TempDir dir;
  const std::string page = dir / "audit.html";
  spit(page, hopsuite::audit_page(doc, audit_inputs(), options));

  const RunResult r = dump_dom(browser, page);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string& dom = r.out;

  // Every cell of the document, in its place, coloured by its kind.
  std::vector<Cell> want;
  for (const json& t : doc["tests"]) {
    for (const json& p : doc["programs"]) {
      Cell c{t["name"].get<std::string>(), p["name"].get<std::string>(), "", "c-none", "\u2014"};
      for (const json& x : t["runs"]) {
        if (x["program"] != p["name"]) continue;
        c.cell = x["cell"].get<std::string>();
        c.css = c.cell == "not held" ? "c-not-held" : "c-" + c.cell;
        // An answer shows as its tokens, anything else as its outcome.
        const std::string outcome = x["outcome"].get<std::string>();
        c.text = outcome == "answer" ? words(x["answer"].get<std::string>()).at(0) : outcome;
      }
      want.push_back(c);
    }
  }
  const std::vector<Cell> got = matrix_cells(dom);
  ASSERT_EQ(got.size(), want.size()) << dom;
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].test + " x " + want[i].program);
    EXPECT_EQ(got[i].test, want[i].test);
    EXPECT_EQ(got[i].program, want[i].program);
    EXPECT_EQ(got[i].cell, want[i].cell);
    EXPECT_EQ(got[i].css, want[i].css);
    EXPECT_EQ(got[i].text, want[i].text);
  }

  // Verdicts with each program's largest time and memory.
  EXPECT_NE(dom.find("<td class=\"v-bad\" data-verdict=\"survives\">survives</td><td class=\"mono\"></td>"
                     "<td class=\"num\">0.250 s</td><td class=\"num\">3.1 MiB</td>"),
            std::string::npos);
  EXPECT_NE(dom.find("<td class=\"v-good\" data-verdict=\"killed\">killed by 01</td><td class=\"mono\">01</td>"),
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
  for (const std::string& name : {kScriptName, kScriptName + ".in", kImageName}) {
    const std::string text = replaced(replaced(replaced(name, "&", "&amp;"), "<", "&lt;"), ">", "&gt;");
    EXPECT_NE(dom.find(">" + text + "<"), std::string::npos) << "not shown as text: " << name;
  }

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
  const json doc = audit_document();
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
    hopsuite::PageOptions o;
    o.dot = row.dot;
    o.dot_seconds = row.seconds;
    const std::string page = hopsuite::audit_page(doc, audit_inputs(), o);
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

// A document with fields missing or of other types renders what it has.
TEST(AuditPage, RendersPartialDocuments) {
  hopsuite::PageOptions o;
  for (const std::string& text :
       {std::string("{}"), std::string("[]"), std::string("null"),
        std::string(R"({"tests": 7, "programs": [{"name": "hopheap"}], "exit_status": 0})"),
        std::string(R"({"tests": [{"name": "01", "runs": [{"program": "hopheap", "cell": 5}]}],
                        "programs": [{"name": "hopheap", "max_seconds": "slow"}]})")}) {
    SCOPED_TRACE(text);
    const std::string page = hopsuite::audit_page(json::parse(text), {}, o);
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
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
      {"tab\tline\n", "tab\tline\n"},
  };
  for (const auto& [raw, want] : cases) {
    EXPECT_EQ(hopsuite::html_escaped(raw), want) << raw;
  }
}

}  // namespace
}  // namespace hop::test
