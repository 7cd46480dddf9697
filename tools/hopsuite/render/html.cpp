// The audit as one self-contained HTML page, rendered from the audit's
// JSON document.
#include "hopsuite/render/html.hpp"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <stdexcept>

#include "hopsuite/render/best_walk.hpp"
#include "hopsuite/render/drawing.hpp"
#include "hopsuite/core/format.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/input/validate.hpp"

namespace hopsuite {

using nlohmann::json;

namespace {

// The page allows its own inline style and nothing else: no script, no
// fetch, no image from anywhere.
constexpr const char* kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'">
<meta name="viewport" content="width=device-width, initial-scale=1">
)";

constexpr const char* kStyle = R"(<style>
body { font-family: system-ui, sans-serif; margin: 1.5em; color: #222; }
h1 { font-size: 1.4em; } h2 { font-size: 1.15em; margin-top: 1.6em; }
table { border-collapse: collapse; margin: 0.5em 0; }
th, td { border: 1px solid #ccc; padding: 0.2em 0.5em; text-align: left; vertical-align: top; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
code, .mono { font-family: ui-monospace, monospace; }
td.mono, table.matrix tbody th { overflow-wrap: anywhere; max-width: 24em; }
.summary { padding: 0.5em 0.8em; border-radius: 4px; }
.summary.clean { background: #e5f5e0; } .summary.faults { background: #fee0d2; }
table.matrix td { text-align: center; min-width: 2.2em; font-family: ui-monospace, monospace; font-size: 0.9em; }
table.matrix th.program { writing-mode: vertical-rl; transform: rotate(180deg); white-space: nowrap; }
.c-reference { background: #dbe4f0; }
.c-agrees { background: #c7e9c0; }
.c-disagrees { background: #cb181d; color: #fff; }
.c-not-held { background: #f0f0f0; color: #777; }
.c-limits { background: #fd8d3c; }
.c-kills { background: #31a354; color: #fff; }
.c-same { background: #fff7bc; }
.c-inseparable { background: #dadaeb; }
.c-invalid { background: repeating-linear-gradient(45deg, #ddd, #ddd 4px, #f6f6f6 4px, #f6f6f6 8px); }
.c-none, .c-unknown { background: #fff; color: #999; }
.v-good { background: #c7e9c0; } .v-bad { background: #cb181d; color: #fff; }
.v-limits { background: #fd8d3c; } .v-inseparable { background: #dadaeb; } .v-other { background: #fff; }
.legend span { display: inline-block; padding: 0.1em 0.5em; margin: 0 0.3em 0.3em 0; border: 1px solid #ccc; }
figure { display: inline-block; margin: 0.5em 1em 1em 0; vertical-align: top; max-width: 100%; }
figure svg { max-width: 100%; height: auto; }
figcaption { font-size: 0.9em; margin-bottom: 0.3em; }
.note { color: #555; }
ul.problems { margin: 0; padding-left: 1.2em; }
</style>
)";

const json& field(const json& j, const char* key) {
  static const json none;
  if (j.is_object()) {
    const auto it = j.find(key);
    if (it != j.end()) return *it;
  }
  return none;
}

const json& items(const json& j) {
  static const json empty = json::array();
  return j.is_array() ? j : empty;
}

// A field as text: strings as they are, numbers and flags as JSON writes
// them, nothing for null.
std::string text_of(const json& j) {
  if (j.is_string()) return j.get<std::string>();
  if (j.is_null()) return "";
  if (j.is_boolean()) return j.get<bool>() ? "yes" : "no";
  if (j.is_number()) return j.dump();
  return "";
}

std::string str(const json& j, const char* key) { return text_of(field(j, key)); }
std::string h(const json& j, const char* key) { return html_escaped(str(j, key)); }

std::string seconds_text(const json& j) { return j.is_number() ? seconds_scaled(j.get<double>()) : ""; }

std::string mib_text(const json& j) { return j.is_number() ? mib_fixed(j.get<double>()) : ""; }

std::string cell_class(const std::string& cell) {
  for (const char* known : {"reference", "agrees", "disagrees", "limits", "kills", "same", "inseparable", "invalid"}) {
    if (cell == known) return std::string("c-") + known;
  }
  if (cell == "not held") return "c-not-held";
  return "c-unknown";
}

std::string verdict_class(const std::string& verdict) {
  if (verdict == "agrees" || verdict == "killed") return "v-good";
  if (verdict == "disagrees" || verdict == "survives") return "v-bad";
  if (verdict == "limits") return "v-limits";
  if (verdict == "inseparable") return "v-inseparable";
  return "v-other";
}

// What a matrix cell shows: the answer's tokens, or the kind of non-answer.
std::string cell_text(const json& run) {
  const std::string outcome = str(run, "outcome");
  if (outcome == "answer") {
    const std::string answer = str(run, "answer");  // the tokens point into it
    std::string shown;
    for (const std::string_view t : split_tokens(answer)) {
      if (!shown.empty()) shown += ' ';
      shown += t;
    }
    if (shown.empty()) shown = "(empty)";
    if (shown.size() > 12) shown = shown.substr(0, 11) + "\u2026";
    return shown;
  }
  if (outcome == "memory limit") return "memory";
  if (outcome == "output too large") return "too long";
  if (outcome == "missing executable") return "missing";
  return outcome;
}

std::string tests_named(const json& names) {
  std::string s;
  for (const json& t : items(names)) {
    if (!s.empty()) s += ' ';
    s += text_of(t);
  }
  return s;
}

std::string summary(const json& audit) {
  const json& status = field(audit, "exit_status");
  std::vector<std::string> faults;
  for (const json& t : items(field(audit, "tests"))) {
    if (field(t, "valid").is_boolean() && !field(t, "valid").get<bool>()) {
      faults.push_back("input " + str(t, "input") + " is outside the data model");
    }
    const std::string answer = str(t, "answer_status");
    if (answer == "wrong") faults.push_back("answer file " + str(t, "answer_file") + " is wrong");
    if (answer == "missing") faults.push_back("test " + str(t, "name") + " has no answer file");
  }
  for (const json& p : items(field(audit, "programs"))) {
    const std::string verdict = str(p, "verdict");
    if (verdict == "disagrees" || verdict == "limits" || verdict == "survives") {
      faults.push_back(str(p, "name") + ": " + str(p, "text"));
    }
  }
  std::string s;
  if (status.is_number_integer() && status.get<std::int64_t>() == 0) {
    s = "<p class=\"summary clean\">Clean audit (exit status 0): every input is valid, every answer file "
        "right, every reference agrees and every separable variant is killed.</p>\n";
  } else {
    s = "<p class=\"summary faults\">Exit status " + html_escaped(text_of(status)) + ".";
    if (!faults.empty()) s += " To look at:";
    s += "</p>\n";
    if (!faults.empty()) {
      s += "<ul class=\"faults\">\n";
      for (const std::string& f : faults) s += "<li>" + html_escaped(f) + "</li>\n";
      s += "</ul>\n";
    }
  }
  return s;
}

std::string programs_table(const json& audit) {
  std::string s =
      "<h2 id=\"programs\">Programs</h2>\n<table class=\"programs\">\n<thead><tr><th>Program</th><th>Role</th>"
      "<th>Verdict</th><th>Tests</th><th>Largest time</th><th>Largest memory</th></tr></thead>\n<tbody>\n";
  for (const json& p : items(field(audit, "programs"))) {
    const std::string verdict = str(p, "verdict");
    s += "<tr data-program=\"" + h(p, "name") + "\"><td class=\"mono\">" + h(p, "name") + "</td><td>" +
         h(p, "role") + "</td><td class=\"" + verdict_class(verdict) + "\" data-verdict=\"" +
         html_escaped(verdict) + "\">" + h(p, "text") + "</td><td class=\"mono\">" +
         html_escaped(tests_named(field(p, "tests"))) + "</td><td class=\"num\">" +
         seconds_text(field(p, "max_seconds")) + "</td><td class=\"num\">" + mib_text(field(p, "max_peak_mib")) +
         "</td></tr>\n";
  }
  return s + "</tbody>\n</table>\n";
}

std::string legend() {
  struct Entry {
    const char* cell;
    const char* meaning;
  };
  static const Entry entries[] = {
      {"reference", "the reference answer (hopheap)"},
      {"agrees", "a reference solver agrees"},
      {"disagrees", "a reference solver disagrees: a fault"},
      {"not held", "a reference solver not held to this input"},
      {"limits", "no answer within the time or memory limits"},
      {"kills", "the variant differs: this test kills it"},
      {"same", "the variant is not told apart here"},
      {"inseparable", "no test can tell this variant apart under token comparison"},
      {"invalid", "input outside the data model: runs shown, nothing judged"},
  };
  std::string s = "<p class=\"legend\">";
  for (const Entry& e : entries) {
    s += "<span class=\"" + cell_class(e.cell) + "\" title=\"" + e.meaning + "\">" + e.cell + "</span>";
  }
  return s + "</p>\n";
}

std::string matrix(const json& audit) {
  const json& programs = items(field(audit, "programs"));
  std::string s = "<h2 id=\"matrix\">Kill matrix</h2>\n" + legend() +
                  "<table class=\"matrix\">\n<thead><tr><th>Test</th>";
  for (const json& p : programs) s += "<th class=\"program\">" + h(p, "name") + "</th>";
  s += "</tr></thead>\n<tbody>\n";
  std::size_t row = 0;
  for (const json& t : items(field(audit, "tests"))) {
    ++row;
    const std::string test = str(t, "name");
    s += "<tr data-test=\"" + html_escaped(test) + "\"><th><a href=\"#test-" + std::to_string(row) + "\">" +
         html_escaped(test) + "</a></th>";
    for (const json& p : programs) {
      const std::string program = str(p, "name");
      const json* run = nullptr;
      for (const json& r : items(field(t, "runs"))) {
        if (str(r, "program") == program) run = &r;
      }
      if (!run) {
        s += "<td class=\"c-none\" data-program=\"" + html_escaped(program) + "\" data-cell=\"\">&#8212;</td>";
        continue;
      }
      const std::string cell = str(*run, "cell");
      std::string tip = program + " on " + test + ": " + cell + "; " + str(*run, "outcome");
      if (field(*run, "answer").is_string()) tip += " " + escaped(str(*run, "answer"));
      if (!str(*run, "reason").empty()) tip += " (" + str(*run, "reason") + ")";
      const std::string time = seconds_text(field(*run, "seconds"));
      const std::string memory = mib_text(field(*run, "peak_mib"));
      if (!time.empty()) tip += "; " + time;
      if (!memory.empty()) tip += ", " + memory;
      s += "<td class=\"" + cell_class(cell) + "\" data-program=\"" + html_escaped(program) + "\" data-cell=\"" +
           html_escaped(cell) + "\" title=\"" + html_escaped(tip) + "\">" + html_escaped(cell_text(*run)) + "</td>";
    }
    s += "</tr>\n";
  }
  return s + "</tbody>\n</table>\n";
}

std::string answer_status_class(const std::string& status) {
  if (status == "right") return "v-good";
  if (status == "wrong" || status == "missing") return "v-bad";
  return "v-other";
}

std::string tests_table(const json& audit) {
  std::string s =
      "<h2 id=\"tests\">Tests</h2>\n<table class=\"tests\">\n<thead><tr><th>Test</th><th>Input</th>"
      "<th>Answer file</th><th>n</th><th>m</th><th>k</th><th>Valid</th><th>Unit weights</th>"
      "<th>Reference answer</th><th>Answer file status</th></tr></thead>\n<tbody>\n";
  std::size_t row = 0;
  for (const json& t : items(field(audit, "tests"))) {
    ++row;
    std::string valid;
    const json& v = field(t, "valid");
    if (v.is_boolean() && v.get<bool>()) {
      valid = "yes";
    } else if (v.is_boolean()) {
      valid = "no<ul class=\"problems\">";
      for (const json& p : items(field(t, "problems"))) valid += "<li>" + html_escaped(text_of(p)) + "</li>";
      valid += "</ul>";
    }
    const std::string status = str(t, "answer_status");
    s += "<tr id=\"test-" + std::to_string(row) + "\" data-test=\"" + h(t, "name") + "\"><td class=\"mono\">" +
         h(t, "name") + "</td><td class=\"mono\">" + h(t, "input") + "</td><td class=\"mono\">" +
         h(t, "answer_file") + "</td><td class=\"num\">" + h(t, "n") + "</td><td class=\"num\">" + h(t, "m") +
         "</td><td class=\"num\">" + h(t, "k") + "</td><td>" + valid + "</td><td>" + h(t, "unit_weights") +
         "</td><td class=\"mono\">" + h(t, "reference") + "</td><td class=\"" + answer_status_class(status) +
         "\">" + html_escaped(status) + "</td></tr>\n";
  }
  return s + "</tbody>\n</table>\n";
}

// A drawing of one test; nothing when it is too large or cannot be read.
std::string figure(const json& test, const std::string& input, const PageOptions& o) {
  Bounds anything;
  anything.allow_cycles = true;
  anything.max_weight = INT32_MAX;
  const Checked c = check_input(input, anything, 1);
  if (!c.problem) return {};
  const Problem& p = *c.problem;
  if (p.n < 1 || p.n > o.max_drawn_n || p.edges.size() > o.max_drawn_m) return {};
  for (const Triple& e : p.edges) {
    if (e.u < 1 || e.u > p.n || e.v < 1 || e.v > p.n) return {};
  }
  const BestWalk walk = best_walk(p);
  const std::string name = str(test, "name");
  std::string s = "<figure data-test=\"" + html_escaped(name) + "\"><figcaption><span class=\"mono\">" +
                  html_escaped(name) + "</span>: n = " + std::to_string(p.n) +
                  ", m = " + std::to_string(p.edges.size()) + "; " + html_escaped(walk_title(p, walk)) +
                  "</figcaption>\n";
  const Svg svg = svg_of(o.dot, dot_graph(p, walk, {}), o.dot_seconds);
  s += svg.ok() ? svg.svg : "<p class=\"note\">No drawing: " + html_escaped(svg.trouble) + "</p>";
  return s + "</figure>\n";
}

std::string drawings(const json& audit, const std::map<std::string, std::string>& inputs, const PageOptions& o) {
  std::string s = "<h2 id=\"drawings\">Small tests</h2>\n<p class=\"note\">Tests with n &#8804; " +
                  std::to_string(o.max_drawn_n) + " and m &#8804; " + std::to_string(o.max_drawn_m) +
                  ", an optimal walk of exactly k hops from vertex 1 in red.</p>\n";
  if (o.dot.empty()) {
    return s + "<p class=\"note no-dot\">Graphviz's <code>dot</code> command was not found, so the small tests "
               "are not drawn.</p>\n";
  }
  std::string figures;
  for (const json& t : items(field(audit, "tests"))) {
    // The document's counts spare reading large inputs again.
    const json &n = field(t, "n"), &m = field(t, "m");
    if ((n.is_number() && n.get<double>() > o.max_drawn_n) ||
        (m.is_number() && m.get<double>() > static_cast<double>(o.max_drawn_m))) {
      continue;
    }
    const auto it = inputs.find(str(t, "input"));
    if (it == inputs.end()) continue;
    figures += figure(t, it->second, o);
  }
  if (figures.empty()) return s + "<p class=\"note\">No test is small enough to draw.</p>\n";
  return s + figures;
}

std::string added_and_ignored(const json& audit) {
  std::string s;
  const json& added = items(field(audit, "added"));
  if (!added.empty()) {
    s += "<h2 id=\"added\">Added by --fix</h2>\n<ul class=\"added\">\n";
    for (const json& a : added) {
      s += "<li><span class=\"mono\">" + h(a, "input") + "</span> with <span class=\"mono\">" + h(a, "answer") +
           "</span> kills <span class=\"mono\">" + html_escaped(tests_named(field(a, "kills"))) + "</span></li>\n";
    }
    s += "</ul>\n";
  }
  const json& ignored = items(field(audit, "ignored"));
  if (!ignored.empty()) {
    s += "<h2 id=\"ignored\">Ignored files</h2>\n<ul class=\"ignored\">\n";
    for (const json& f : ignored) s += "<li class=\"mono\">" + html_escaped(text_of(f)) + "</li>\n";
    s += "</ul>\n";
  }
  return s;
}

}  // namespace

std::string html_escaped(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '&': s += "&amp;"; break;
        case '<': s += "&lt;"; break;
        case '>': s += "&gt;"; break;
        case '"': s += "&quot;"; break;
        case '\'': s += "&#39;"; break;
        default:
          // Control characters other than blanks are not text.
          if (c < 0x20 && c != '\t' && c != '\n') {
            s += "\xEF\xBF\xBD";
          } else {
            s += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    // One well-formed UTF-8 sequence (no overlong forms, no surrogates,
    // nothing above U+10FFFF), else one replacement character per byte.
    std::size_t len = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    }
    bool ok = len > 0 && i + len <= text.size();
    for (std::size_t j = 1; ok && j < len; ++j) {
      const auto d = static_cast<unsigned char>(text[i + j]);
      ok = j == 1 ? (d >= lo && d <= hi) : (d >= 0x80 && d <= 0xBF);
    }
    if (ok) {
      s.append(text.substr(i, len));
      i += len;
    } else {
      s += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return s;
}

std::string audit_page(const json& audit, const std::map<std::string, std::string>& inputs, const PageOptions& o) {
  const std::string folder = str(audit, "folder");
  std::string s = kHead;
  s += "<title>hopsuite audit: " + html_escaped(folder) + "</title>\n";
  s += kStyle;
  s += "</head>\n<body>\n";
  s += "<h1>hopsuite audit of <code>" + html_escaped(folder) + "</code></h1>\n";
  s += summary(audit);
  const json& limits = field(audit, "limits");
  s += "<p class=\"setting\">Answers compared by " + h(audit, "compare") + "; limits per run: " +
       h(limits, "seconds") + " s, " + h(limits, "memory_mib") + " MiB.</p>\n";
  s += programs_table(audit);
  s += matrix(audit);
  s += tests_table(audit);
  s += drawings(audit, inputs, o);
  s += added_and_ignored(audit);
  s += "</body>\n</html>\n";
  return s;
}

}  // namespace hopsuite
