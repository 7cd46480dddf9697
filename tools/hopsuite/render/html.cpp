// The audit as one self-contained HTML page, rendered from the report.
#include "hopsuite/render/html.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "hopsuite/render/best_walk.hpp"
#include "hopsuite/render/drawing.hpp"
#include "hopsuite/core/format.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/render/words.hpp"

namespace hopsuite {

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
.c-crash { background: #756bb1; color: #fff; }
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

using audit::Report;
using audit::TestRecord;

// Numbers as the audit's JSON document writes them.
template <class T>
std::string number_text(T value) {
  return nlohmann::json(value).dump();
}

std::string cell_class(audit::Cell cell) {
  std::string name(audit::cell_name(cell));
  std::replace(name.begin(), name.end(), ' ', '-');
  return "c-" + name;
}

std::string verdict_class(audit::Verdict verdict) {
  using audit::Verdict;
  switch (verdict) {
    case Verdict::agrees:
    case Verdict::killed: return "v-good";
    case Verdict::disagrees:
    case Verdict::survives: return "v-bad";
    case Verdict::limits: return "v-limits";
    case Verdict::inseparable: return "v-inseparable";
  }
  return "v-other";
}

// What a matrix cell shows: the answer's tokens, or the kind of non-answer.
std::string cell_text(const audit::Run& run) {
  if (!run.started) return "not run";
  const Outcome& o = run.outcome;
  if (o.ok()) {
    std::string shown;
    for (const std::string_view t : split_tokens(o.out)) {
      if (!shown.empty()) shown += ' ';
      shown += t;
    }
    if (shown.empty()) shown = "(empty)";
    if (shown.size() > 12) shown = shown.substr(0, 11) + "\u2026";
    return shown;
  }
  switch (o.kind) {
    case OutcomeKind::memory_limit: return "memory";
    case OutcomeKind::output_too_large: return "too long";
    case OutcomeKind::missing: return "missing";
    case OutcomeKind::cannot_start: return "cannot start";
    default: return std::string(outcome_name(o.kind));
  }
}

std::string joined_tokens(std::string_view out) {
  std::string s;
  for (const std::string_view t : split_tokens(out)) {
    if (!s.empty()) s += ' ';
    s += t;
  }
  return s;
}

std::string tests_named(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& t : names) {
    if (!s.empty()) s += ' ';
    s += t;
  }
  return s;
}

std::string summary(const Report& r) {
  std::vector<std::string> faults;
  for (const TestRecord& t : r.tests) {
    if (!t.valid()) faults.push_back("input " + t.files.input + " is outside the data model");
    if (t.answer_status == audit::AnswerStatus::wrong) {
      faults.push_back("answer file " + t.files.answer.value_or("") + " is wrong");
    }
    if (t.answer_status == audit::AnswerStatus::missing) faults.push_back("test " + t.files.name + " has no answer file");
  }
  for (const audit::ProgramVerdict& v : r.programs) {
    using audit::Verdict;
    if (v.verdict == Verdict::disagrees || v.verdict == Verdict::limits || v.verdict == Verdict::survives) {
      faults.push_back(std::string(v.name) + ": " + render::verdict_text(v));
    }
  }
  if (r.exit_status == 0) {
    return "<p class=\"summary clean\">Clean audit (exit status 0): every input is valid, every answer file "
           "right, every reference agrees and every separable variant is killed.</p>\n";
  }
  std::string s = "<p class=\"summary faults\">Exit status " + std::to_string(r.exit_status) + ".";
  if (!faults.empty()) s += " To look at:";
  s += "</p>\n";
  if (!faults.empty()) {
    s += "<ul class=\"faults\">\n";
    for (const std::string& f : faults) s += "<li>" + html_escaped(f) + "</li>\n";
    s += "</ul>\n";
  }
  return s;
}

std::string programs_table(const Report& r) {
  std::string s =
      "<h2 id=\"programs\">Programs</h2>\n<table class=\"programs\">\n<thead><tr><th>Program</th><th>Role</th>"
      "<th>Verdict</th><th>Tests</th><th>Largest time</th><th>Largest memory</th></tr></thead>\n<tbody>\n";
  for (const audit::ProgramVerdict& v : r.programs) {
    const std::string name = html_escaped(v.name);
    s += "<tr data-program=\"" + name + "\"><td class=\"mono\">" + name + "</td><td>" + role_name(v.role) +
         "</td><td class=\"" + verdict_class(v.verdict) + "\" data-verdict=\"" +
         std::string(audit::verdict_name(v.verdict)) + "\">" + html_escaped(render::verdict_text(v)) +
         "</td><td class=\"mono\">" + html_escaped(tests_named(v.tests)) + "</td><td class=\"num\">" +
         seconds_scaled(v.max_seconds) + "</td><td class=\"num\">" + mib_fixed(v.max_peak_mib) + "</td></tr>\n";
  }
  return s + "</tbody>\n</table>\n";
}

std::string legend() {
  using audit::Cell;
  struct Entry {
    Cell cell;
    const char* meaning;
  };
  static const Entry entries[] = {
      {Cell::reference, "the reference answer (hopheap)"},
      {Cell::agrees, "a reference solver agrees"},
      {Cell::disagrees, "a reference solver disagrees: a fault"},
      {Cell::not_held, "a reference solver not held to this input"},
      {Cell::limits, "no answer within the time, memory or output limits"},
      {Cell::kills, "the variant differs: this test kills it"},
      {Cell::same, "the variant is not told apart here"},
      {Cell::inseparable, "no test can tell this variant apart under token comparison"},
      {Cell::invalid, "input outside the data model: runs shown, nothing judged"},
      {Cell::crash, "the variant crashed: shown, not counted as a kill"},
  };
  std::string s = "<p class=\"legend\">";
  for (const Entry& e : entries) {
    s += "<span class=\"" + cell_class(e.cell) + "\" title=\"" + e.meaning + "\">" +
         std::string(audit::cell_name(e.cell)) + "</span>";
  }
  return s + "</p>\n";
}

std::string matrix_cell(const Report& r, const TestRecord& t, std::size_t i) {
  const std::string program(hop::solvers::all_programs()[i].name);
  if (i >= t.runs.size()) {
    return "<td class=\"c-none\" data-program=\"" + html_escaped(program) + "\" data-cell=\"\">&#8212;</td>";
  }
  const audit::Run& run = t.runs[i];
  const std::string cell(audit::cell_name(run.cell));
  std::string tip = program + " on " + t.files.name + ": " + cell + "; " +
                    (run.started ? std::string(outcome_name(run.outcome.kind)) : "not run");
  if (run.started && run.outcome.ok()) tip += " " + escaped(run.outcome.out);
  const std::string reason = run.started ? run.outcome.reason : render::note_text(r, t, i);
  if (!reason.empty()) tip += " (" + reason + ")";
  tip += "; " + seconds_scaled(run.outcome.seconds) + ", " + mib_fixed(run.outcome.peak_mib);
  return "<td class=\"" + cell_class(run.cell) + "\" data-program=\"" + html_escaped(program) + "\" data-cell=\"" +
         html_escaped(cell) + "\" title=\"" + html_escaped(tip) + "\">" + html_escaped(cell_text(run)) + "</td>";
}

std::string matrix(const Report& r) {
  const auto all = hop::solvers::all_programs();
  std::string s = "<h2 id=\"matrix\">Kill matrix</h2>\n" + legend() +
                  "<table class=\"matrix\">\n<thead><tr><th>Test</th>";
  for (const audit::ProgramVerdict& v : r.programs) s += "<th class=\"program\">" + html_escaped(v.name) + "</th>";
  s += "</tr></thead>\n<tbody>\n";
  std::size_t row = 0;
  for (const TestRecord& t : r.tests) {
    ++row;
    s += "<tr data-test=\"" + html_escaped(t.files.name) + "\"><th><a href=\"#test-" + std::to_string(row) + "\">" +
         html_escaped(t.files.name) + "</a></th>";
    for (std::size_t i = 0; i < r.programs.size() && i < all.size(); ++i) s += matrix_cell(r, t, i);
    s += "</tr>\n";
  }
  return s + "</tbody>\n</table>\n";
}

std::string answer_status_class(audit::AnswerStatus status) {
  using audit::AnswerStatus;
  if (status == AnswerStatus::right) return "v-good";
  if (status == AnswerStatus::wrong || status == AnswerStatus::missing) return "v-bad";
  return "v-other";
}

template <class T>
std::string optional_text(const std::optional<T>& v) {
  return v ? number_text(*v) : std::string();
}

std::string tests_table(const Report& r) {
  std::string s =
      "<h2 id=\"tests\">Tests</h2>\n<table class=\"tests\">\n<thead><tr><th>Test</th><th>Input</th>"
      "<th>Answer file</th><th>n</th><th>m</th><th>k</th><th>Valid</th><th>Unit weights</th>"
      "<th>Reference answer</th><th>Answer file status</th></tr></thead>\n<tbody>\n";
  std::size_t row = 0;
  for (const TestRecord& t : r.tests) {
    ++row;
    std::string valid = "yes";
    if (!t.valid()) {
      valid = "no<ul class=\"problems\">";
      for (const std::string& p : render::problem_lines(t)) valid += "<li>" + html_escaped(p) + "</li>";
      valid += "</ul>";
    }
    const Outcome* ref = t.reference();
    s += "<tr id=\"test-" + std::to_string(row) + "\" data-test=\"" + html_escaped(t.files.name) +
         "\"><td class=\"mono\">" + html_escaped(t.files.name) + "</td><td class=\"mono\">" +
         html_escaped(t.files.input) + "</td><td class=\"mono\">" + html_escaped(t.files.answer.value_or("")) +
         "</td><td class=\"num\">" + optional_text(t.n) + "</td><td class=\"num\">" + optional_text(t.m) +
         "</td><td class=\"num\">" + optional_text(t.k) + "</td><td>" + valid + "</td><td>" +
         (t.unit_weights ? "yes" : "no") + "</td><td class=\"mono\">" +
         html_escaped(ref ? joined_tokens(ref->out) : "") +
         "</td><td class=\"" + answer_status_class(t.answer_status) + "\">" +
         std::string(audit::answer_status_name(t.answer_status)) + "</td></tr>\n";
  }
  return s + "</tbody>\n</table>\n";
}

// A drawing of one test; nothing when it is too large or was not kept.
std::string figure(const TestRecord& t, const PageOptions& o) {
  if (!t.problem) return {};
  const Problem& p = *t.problem;
  if (p.n < 1 || p.n > o.max_drawn_n || p.edges.size() > o.max_drawn_m) return {};
  for (const Triple& e : p.edges) {
    if (e.u < 1 || e.u > p.n || e.v < 1 || e.v > p.n) return {};
  }
  const BestWalk walk = best_walk(p);
  const std::string name = html_escaped(t.files.name);
  std::string s = "<figure data-test=\"" + name + "\"><figcaption><span class=\"mono\">" + name +
                  "</span>: n = " + std::to_string(p.n) + ", m = " + std::to_string(p.edges.size()) + "; " +
                  html_escaped(walk_title(p, walk)) + "</figcaption>\n";
  const Svg svg = svg_of(o.dot, dot_graph(p, walk, {}), o.dot_seconds);
  s += svg.ok() ? svg.svg : "<p class=\"note\">No drawing: " + html_escaped(svg.trouble) + "</p>";
  return s + "</figure>\n";
}

std::string drawings(const Report& r, const PageOptions& o) {
  std::string s = "<h2 id=\"drawings\">Small tests</h2>\n<p class=\"note\">Tests with n &#8804; " +
                  std::to_string(o.max_drawn_n) + " and m &#8804; " + std::to_string(o.max_drawn_m) +
                  ", an optimal walk of exactly k hops from vertex 1 in red.</p>\n";
  if (o.dot.empty()) {
    return s + "<p class=\"note no-dot\">Graphviz's <code>dot</code> command was not found, so the small tests "
               "are not drawn.</p>\n";
  }
  std::string figures;
  for (const TestRecord& t : r.tests) figures += figure(t, o);
  if (figures.empty()) return s + "<p class=\"note\">No test is small enough to draw.</p>\n";
  return s + figures;
}

std::string added_and_ignored(const Report& r) {
  std::string s;
  if (!r.added.empty()) {
    s += "<h2 id=\"added\">Added by --fix</h2>\n<ul class=\"added\">\n";
    for (const audit::Added& a : r.added) {
      s += "<li><span class=\"mono\">" + html_escaped(a.input) + "</span> with <span class=\"mono\">" +
           html_escaped(a.answer) + "</span> kills <span class=\"mono\">" + html_escaped(tests_named(a.kills)) +
           "</span></li>\n";
    }
    s += "</ul>\n";
  }
  if (!r.ignored.empty()) {
    s += "<h2 id=\"ignored\">Ignored files</h2>\n<ul class=\"ignored\">\n";
    for (const std::string& f : r.ignored) s += "<li class=\"mono\">" + html_escaped(f) + "</li>\n";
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
    const std::size_t len = utf8_sequence(text, i);
    const bool ok = len > 0;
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

std::string audit_page(const Report& r, const PageOptions& o) {
  std::string s = kHead;
  s += "<title>hopsuite audit: " + html_escaped(r.folder) + "</title>\n";
  s += kStyle;
  s += "</head>\n<body>\n";
  s += "<h1>hopsuite audit of <code>" + html_escaped(r.folder) + "</code></h1>\n";
  s += summary(r);
  s += "<p class=\"setting\">Answers compared by " + std::string(r.compare == Compare::exact ? "exact" : "tokens") +
       "; limits per run: " + number_text(r.limits.seconds) + " s, " + number_text(r.limits.memory_mib) +
       " MiB.</p>\n";
  s += programs_table(r);
  s += matrix(r);
  s += tests_table(r);
  s += drawings(r, o);
  s += added_and_ignored(r);
  s += "</body>\n</html>\n";
  return s;
}

}  // namespace hopsuite
