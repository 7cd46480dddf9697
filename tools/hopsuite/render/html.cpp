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

namespace hopsuite::render {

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

// The class names here are a contract with the functions below: cell_class builds the c- names,
// verdict_class the v- names and judged_class the j- names. A name changed on one side alone
// raises no error; the cell simply loses its colour.
constexpr const char* kStyle = R"(<style>
body { font-family: system-ui, sans-serif; margin: 1.5em; color: #222; }
h1 { font-size: 1.4em; } h2 { font-size: 1.15em; margin-top: 1.6em; }
table { border-collapse: collapse; margin: 0.5em 0; }
th, td { border: 1px solid #ccc; padding: 0.2em 0.5em; text-align: left; vertical-align: top; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
code, .mono { font-family: ui-monospace, monospace; }
table { max-width: 100%; }
table.tests { table-layout: fixed; width: 100%; }
table.tests td { overflow-wrap: anywhere; }
.seg { white-space: nowrap; }
details.section > summary { cursor: pointer; }
details.section > summary h2 { display: inline; }
.printed, .expected { display: block; font-size: 0.75em; white-space: nowrap; }
p.first-faults a { margin-right: 0.8em; }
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
.v-warn { background: #fff7bc; }
.v-limits { background: #fd8d3c; } .v-inseparable { background: #dadaeb; } .v-other { background: #fff; }
.legend span { display: inline-block; padding: 0.1em 0.5em; margin: 0 0.3em 0.3em 0; border: 1px solid #ccc; }
figure { display: inline-block; margin: 0.5em 1em 1em 0; vertical-align: top; max-width: 100%; }
figure svg { max-width: 100%; height: auto; }
figcaption { font-size: 0.9em; margin-bottom: 0.3em; }
.note { color: #555; }
ul.problems { margin: 0; padding-left: 1.2em; }
.summary.warnings { background: #fff7bc; }
section.group { border-left: 3px solid #dbe4f0; padding-left: 0.8em; margin: 1em 0; }
h3 { font-size: 1.05em; margin-bottom: 0.3em; }
table.kills-per-group td { text-align: center; }
table.kills-per-group th.program { writing-mode: vertical-rl; transform: rotate(180deg); }
table.matrix .judged { display: block; font-size: 0.8em; opacity: 0.85; }
table.matrix th.solution { border-left: 2px solid #555; }
table.matrix td.solution-run { border-left: 2px solid #555; }
.j-accepted { background: #c7e9c0; }
.j-wrong-answer { background: #cb181d; color: #fff; }
.j-run-time-error { background: #756bb1; color: #fff; }
.j-time-limit, .j-memory-limit, .j-output-limit { background: #fd8d3c; }
.j-none { background: #fff; color: #999; }
td.shows-miss { outline: 3px solid #222; outline-offset: -3px; font-weight: bold; }
ul.time-limit li.v-warn { padding: 0 0.3em; }
</style>
)";

// Only for a page with the package's validators and checker: a page
// without them stays as it was.
constexpr const char* kProgramsStyle = R"(<style>
table.package-programs td.holes { text-align: right; }
table.package-programs td.num { white-space: nowrap; }
ul.holes > li { margin-bottom: 0.8em; }
ul.holes pre { background: #f6f6f6; padding: 0.3em 0.5em; margin: 0.2em 0; max-width: 100%; white-space: pre-wrap;
  overflow-wrap: anywhere; }
.checker { display: block; font-size: 0.75em; white-space: nowrap; }
</style>
)";

using audit::Report;
using audit::TestRecord;

// Numbers as the audit's JSON document writes them.
template <class T>
std::string number_text(T value) {
  // The JSON library writes a double in the shortest form that reads back as the same value and
  // keeps the fraction, so 2.0 gives "2.0" while the integer 2 gives "2".
  return nlohmann::json(value).dump();
}

// A class attribute splits at blanks, so a name of two words has to be joined: "not held" becomes
// "c-not-held", which is the name the style sheet uses.
std::string cell_class(audit::Cell cell) {
  std::string name(render::cell_name(cell));
  std::replace(name.begin(), name.end(), ' ', '-');
  return "c-" + name;
}

// Being killed is the good result for a variant just as agreeing is for a reference, so the two
// share a class; surviving and disagreeing share the bad one. A verdict with no case here falls
// through to the plain "v-other".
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
  // This comes before any look at the outcome, because a run that never started has no answer or
  // failure of its own to show.
  if (!run.started) return "not run";
  const Outcome& o = run.outcome;
  if (o.ok()) {
    std::string shown;
    // Joining the tokens with single blanks drops line ends and runs of blanks, so an answer over
    // several lines still fits one cell.
    for (const std::string_view t : split_tokens(o.out)) {
      if (!shown.empty()) shown += ' ';
      shown += t;
    }
    // An accepted run can print nothing but blanks, and an empty cell would look like a missing
    // run.
    if (shown.empty()) shown = "(empty)";
    // The limit counts bytes: twelve are shown whole, while "1234567890123", with thirteen,
    // becomes its first eleven and an ellipsis. The tooltip made by matrix_cell carries the output
    // without this cut.
    if (shown.size() > 12) shown = shown.substr(0, 11) + "\u2026";
    return shown;
  }
  // These outcomes get shorter words than outcome_name would be relied on for, since they stand in
  // a narrow column; the others use the general name.
  switch (o.kind) {
    case OutcomeKind::memory_limit: return "memory";
    case OutcomeKind::output_too_large: return "too long";
    case OutcomeKind::missing: return "missing";
    case OutcomeKind::cannot_start: return "cannot start";
    default: return std::string(outcome_name(o.kind));
  }
}

// A judge verdict's name in a class: "j-wrong-answer", "j-none".
std::string judged_class(audit::Judged j) {
  using audit::Judged;
  // The names are written out here instead of being derived from judged_name, because that one
  // gives the short form for readers, such as "WA", and the style sheet uses long ones.
  switch (j) {
    case Judged::accepted: return "j-accepted";
    case Judged::wrong_answer: return "j-wrong-answer";
    case Judged::run_time_error: return "j-run-time-error";
    case Judged::time_limit: return "j-time-limit";
    case Judged::memory_limit: return "j-memory-limit";
    case Judged::output_limit: return "j-output-limit";
    case Judged::judge_error: return "j-judge-error";
    case Judged::none: break;
  }
  return "j-none";
}

// The verdict as a cell shows it: "WA", "TLE*" when timed again alone, "" for none.
std::string judged_text(const audit::Run& run) {
  const std::string_view j = render::judged_name(run.judged);
  // The star depends on there being a verdict at all: a retimed run without one gives "", not "*",
  // so callers can test for an empty string to know whether to show anything.
  return j.empty() ? std::string() : std::string(j) + (run.retimed ? "*" : "");
}

// The CPU time of a run for a tooltip, and whether it was timed again.
std::string cpu_text(const audit::Run& run) {
  // The note in brackets explains the star that judged_text puts after the verdict of the same
  // run.
  return seconds_scaled(run.outcome.cpu_seconds) + " CPU" + (run.retimed ? " (median of runs made again alone)" : "");
}

// A run taken from the store: its figures are those of the run stored.
std::string reused_text(const audit::Run& run) {
  return run.reused ? " (reused: the times and memory of an earlier audit's run)" : "";
}

// A solution by its file name when no other solution has the same one.
std::string solution_label(const Report& r, const std::string& name) {
  // With no slash in the path, find_last_of gives npos, and npos + 1 wraps to 0, so the whole name
  // is kept.
  const auto file = [](const std::string& path) { return path.substr(path.find_last_of('/') + 1); };
  // The count includes the solution itself, so 1 means the file name is unique. With
  // "accepted/a.cpp" and "slow/a.cpp" the count is 2 and both columns keep their full paths.
  const auto same = std::count_if(r.solutions.begin(), r.solutions.end(),
                                  [&](const audit::SolutionVerdict& v) { return file(v.name) == file(name); });
  return same == 1 ? file(name) : name;
}

// The result is plain text, still to be escaped by the caller; an empty list gives an empty
// string.
std::string tests_named(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& t : names) {
    if (!s.empty()) s += ' ';
    s += t;
  }
  return s;
}

// This is joined on to a sentence of the summary after a colon, so it has no capital and no full
// stop.
constexpr const char* kUntidy = "the right answer, but not written as the decimal answer and one line end";

// An empty group name is a real case, and this stands in for it where people read it. The
// data-group attributes keep the empty name itself.
std::string group_title(const std::string& name) { return name.empty() ? "(no group)" : name; }

// A name that breaks only between its path segments, each kept whole: a
// long one shortened in the middle, whole on hover.
std::string name_html(const std::string& name, std::size_t limit = 40) {
  // Shortening by bytes could cut a character in two, so the cut positions are chosen among these
  // offsets.
  std::vector<std::size_t> starts;  // of each character
  // utf8_sequence gives 0 for a byte that starts no valid sequence; the max with 1 makes such a
  // byte count as one character and keeps the loop moving.
  for (std::size_t i = 0; i < name.size(); i += std::max<std::size_t>(utf8_sequence(name, i), 1)) starts.push_back(i);
  std::string shown = name;
  if (starts.size() > limit) {
    // With the default limit of 40, keep is 19, so a long name shows its first 19 characters, an
    // ellipsis and its last 19, 39 in total. A limit below 4 must not be passed: keep would be 0
    // or wrap around, and the indexing below would leave the vector.
    const std::size_t keep = limit / 2 - 1;
    shown = name.substr(0, starts[keep]) + "\u2026" + name.substr(starts[starts.size() - keep]);
  }
  std::string s;
  // Each piece runs up to and including its slash, so "data/secret/01.in" gives "data/", "secret/"
  // and "01.in", with a break allowed between them. The .seg style forbids breaks inside a piece.
  // An empty name gives no piece at all.
  for (std::size_t at = 0; at < shown.size();) {
    const std::size_t slash = shown.find('/', at);
    const std::size_t end = slash == std::string::npos ? shown.size() : slash + 1;
    s += (at ? "<wbr>" : "") + std::string("<span class=\"seg\">") + html_escaped(shown.substr(at, end - at)) + "</span>";
    at = end;
  }
  // The result is finished HTML and must not be escaped again. Comparing with the full name
  // decides whether a hover title is needed, so an unshortened name carries none.
  return shown == name ? s : "<span class=\"name\" title=\"" + html_escaped(name) + "\">" + s + "</span>";
}

// A section that folds under its heading, open at first.
std::string folded(const std::string& section) {
  // The function relies on how sections are written: they start with an h2 whose end tag is
  // followed by a line end. The 5 below keeps "</h2>" in the summary and the 6 also skips the line
  // end. Text of another shape comes back unchanged. Just the first heading moves into the
  // summary, so a section with several h2 headings would fold them all under the first.
  const std::size_t end = section.find("</h2>\n");
  if (section.rfind("<h2", 0) != 0 || end == std::string::npos) return section;
  return "<details class=\"section\" open><summary>" + section.substr(0, end + 5) + "</summary>\n" +
         section.substr(end + 6) + "</details>\n";
}

// A hole in words: "accepts an invalid input: self-loop (probe for group g1)".
std::string hole_title(const audit::Hole& h) {
  // Either part may be empty. With both there, the place goes in brackets after the description;
  // with one, that one stands alone; with neither, the kind is the whole title and no colon is
  // left dangling.
  const std::string where = render::hole_where_text(h);
  const std::string at = h.what.empty() ? where : where.empty() ? h.what : h.what + " (" + where + ")";
  return render::hole_kind_text(h.kind) + (at.empty() ? "" : ": " + at);
}

std::string summary(const Report& r) {
  // Both lists hold plain text, with file names and messages as they came, and are escaped once,
  // when the list items are written below. Escaping earlier would show entities to the reader.
  std::vector<std::string> faults, warnings;
  // Faults of the package itself come first: they may hide tests.
  for (const std::string& e : r.package_errors) faults.push_back("package fault: " + e);
  // A fault in a group's validator arguments is named with its group, since the same message could
  // come from several groups.
  for (const audit::GroupReport& g : r.groups) {
    for (const std::string& e : g.group.narrowing.errors) {
      faults.push_back("fault in the validator arguments of group " + group_title(g.group.name) + ": " + e);
    }
  }
  // Holes are listed one by one with the path of their program, in the same words that head them
  // in package_programs_section.
  for (const audit::ProgramReport& p : r.package_programs) {
    for (const audit::Hole& h : p.holes) faults.push_back(p.program.path + ": " + hole_title(h));
  }
  for (const TestRecord& t : r.tests) {
    // One finding, two ranks: an untidy answer file counts as a fault under the strict setting and
    // as a warning otherwise. answer_status_class and first_faults make the same choice and have
    // to stay in step with this.
    if (t.answer_status == audit::AnswerStatus::untidy) {
      (r.settings.strict ? faults : warnings)
          .push_back("answer file " + t.files.answer.value_or("") + " is not canonical: " + kUntidy);
    }
    if (!t.valid()) faults.push_back("input " + t.files.input + " is outside the data model");
    // These are separate tests and not a chain of else branches, so a test with an invalid input
    // and a wrong answer file appears twice, once for each finding.
    if (t.answer_status == audit::AnswerStatus::wrong) {
      faults.push_back("answer file " + t.files.answer.value_or("") + " is wrong");
    }
    if (t.answer_status == audit::AnswerStatus::missing) faults.push_back("test " + t.files.name + " has no answer file");
  }
  for (const audit::ProgramVerdict& v : r.programs) {
    using audit::Verdict;
    // An inseparable variant is not listed, because no test could tell it apart and there is
    // nothing for the reader to mend.
    if (v.verdict == Verdict::disagrees || v.verdict == Verdict::limits || v.verdict == Verdict::survives) {
      faults.push_back(std::string(v.name) + ": " + render::verdict_text(v));
    }
  }
  for (std::size_t i = 0; i < r.solutions.size(); ++i) {
    // The index is passed along with the report because solution_text looks the solution up
    // itself.
    if (!r.solutions[i].met) faults.push_back("solution " + r.solutions[i].name + ": " + render::solution_text(r, i));
  }
  // The warnings are built before the choice below because they follow the summary in both of its
  // forms: a clean audit can still have untidy answer files.
  std::string warned;
  if (!warnings.empty()) {
    warned = "<p class=\"summary warnings\">Warnings (not faults; they are under --strict):</p>\n<ul class=\"warnings\">\n";
    for (const std::string& w : warnings) warned += "<li>" + html_escaped(w) + "</li>\n";
    warned += "</ul>\n";
  }
  // The exit status decides which form is shown, not whether the fault list is empty, so the page
  // agrees with what the command returned.
  if (r.exit_status == 0) {
    return "<p class=\"summary clean\">Clean audit (exit status 0): every input is valid, every answer file "
           "right, every reference agrees" +
           std::string(r.solutions.empty() ? " and" : ", every solution gets its expected verdict and") +
           " every separable variant is killed.</p>\n" + warned;
  }
  std::string s = "<p class=\"summary faults\">Exit status " + std::to_string(r.exit_status) + ".";
  // A non-zero status can come with an empty list; then the sentence ends after the number and no
  // empty list follows.
  if (!faults.empty()) s += " To look at:";
  s += "</p>\n";
  if (!faults.empty()) {
    s += "<ul class=\"faults\">\n";
    for (const std::string& f : faults) s += "<li>" + html_escaped(f) + "</li>\n";
    s += "</ul>\n";
  }
  return s + warned;
}

// Under the summary, a link to the first failing item of each kind.
std::string first_faults(const Report& r) {
  // The entries go into the page as they are, without escaping at the end, so whatever builds a
  // target from a name has to escape it first, as the program loops below do.
  std::vector<std::pair<std::string, std::string>> links;  // where, what
  // Returning whether the item was found lets each loop stop at its first hit, which keeps one
  // link for each kind however many items fail.
  const auto first = [&](bool found, const std::string& where, const std::string& what) {
    if (!found) return false;
    links.emplace_back(where, what);
    return true;
  };
  for (std::size_t i = 0; i < r.solutions.size(); ++i) {
    // The targets count from 1 while the indices count from 0: the solution at index 0 is
    // "#solution-1", the id solutions_table gives its first row. The groups and tests below follow
    // the same rule.
    if (first(!r.solutions[i].met, "#solution-" + std::to_string(i + 1), "missed expectation")) break;
  }
  // holes_text does two jobs, as the sign that there are holes and as the words of the link. The
  // target is fixed because package_programs_section numbers the holes from 1 across all programs.
  const std::string holes = render::holes_text(r);
  first(!holes.empty(), "#hole-1", holes);
  for (std::size_t g = 0; g < r.groups.size(); ++g) {
    if (first(!r.groups[g].group.narrowing.errors.empty(), "#group-" + std::to_string(g + 1), "fault in a group")) break;
  }
  for (std::size_t i = 0; i < r.tests.size(); ++i) {
    if (first(!r.tests[i].valid(), "#test-" + std::to_string(i + 1), "invalid input")) break;
  }
  for (std::size_t i = 0; i < r.tests.size(); ++i) {
    const audit::AnswerStatus a = r.tests[i].answer_status;
    // A missing answer file shares one link with a wrong one, so whichever comes first in test
    // order is the target.
    const bool bad = a == audit::AnswerStatus::wrong || a == audit::AnswerStatus::missing ||
                     (r.settings.strict && a == audit::AnswerStatus::untidy);
    if (first(bad, "#test-" + std::to_string(i + 1), "answer file at fault")) break;
  }
  using audit::Verdict;
  for (const audit::ProgramVerdict& v : r.programs) {
    // Running into the limits counts here for a reference, not for a variant. The summary lists a
    // variant that does so, but the link text speaks of a reference at fault.
    const bool bad = v.verdict == Verdict::disagrees || (v.role == Role::reference && v.verdict == Verdict::limits);
    if (first(bad, "#program-" + html_escaped(v.name), "reference at fault")) break;
  }
  for (const audit::ProgramVerdict& v : r.programs) {
    if (first(v.verdict == Verdict::survives, "#program-" + html_escaped(v.name), "surviving variant")) break;
  }
  // With nothing to link to, the paragraph is left out altogether, not printed with its opening
  // words alone.
  if (links.empty()) return "";
  std::string s = "<p class=\"first-faults\">First of each kind: ";
  for (const auto& [where, what] : links) s += "<a href=\"" + where + "\">" + what + "</a>";
  return s + "</p>\n";
}

// Each row's id is made from the escaped program name, in the same way as first_faults makes its
// targets; the two must change together or the links lead nowhere.
std::string programs_table(const Report& r) {
  std::string s =
      "<h2 id=\"programs\">Programs</h2>\n<table class=\"programs\">\n<thead><tr><th>Program</th><th>Role</th>"
      "<th>Verdict</th><th>Largest time</th><th>Largest memory</th></tr></thead>\n<tbody>\n";
  for (const audit::ProgramVerdict& v : r.programs) {
    const std::string name = html_escaped(v.name);
    s += "<tr id=\"program-" + name + "\" data-program=\"" + name + "\"><td class=\"mono\">" + name + "</td><td>" + role_name(v.role) +
         "</td><td class=\"" + verdict_class(v.verdict) + "\" data-verdict=\"" +
         std::string(render::verdict_name(v.verdict)) + "\">" + html_escaped(render::verdict_text(v)) +
         "</td><td class=\"num\">" + seconds_scaled(v.max_seconds) + "</td><td class=\"num\">" + mib_fixed(v.max_peak_mib) + "</td></tr>\n";
  }
  return s + "</tbody>\n</table>\n";
}

// The setter's solutions: what each should get, whether it did, and the
// first test that shows it did not.
std::string solutions_table(const Report& r) {
  std::string s =
      "<h2 id=\"solutions\">Solutions</h2>\n<table class=\"solutions\">\n<thead><tr><th>Solution</th>"
      "<th>Expected</th><th>Result</th><th>Shown by</th><th>Largest CPU time</th><th>Largest memory</th></tr></thead>\n"
      "<tbody>\n";
  // A solution's id uses its position and not its name, so a path with slashes never has to serve
  // as a link target. The position is also what solution_text needs.
  for (std::size_t number = 0; number < r.solutions.size(); ++number) {
    const audit::SolutionVerdict& v = r.solutions[number];
    const std::string name = html_escaped(v.name);
    s += "<tr id=\"solution-" + std::to_string(number + 1) + "\" data-solution=\"" + name + "\"><td class=\"mono\">" +
         name_html(v.name) + "</td><td class=\"mono\">" +
         html_escaped(v.expected.name) + "</td><td class=\"" + (v.met ? "v-good" : "v-bad") +
         "\" data-met=\"" + (v.met ? "yes" : "no") + "\">" + html_escaped(render::solution_text(r, number)) +
         "</td><td class=\"mono\">" + html_escaped(v.shown_by) + "</td><td class=\"num\">" +
         seconds_scaled(v.max_cpu_seconds) + "</td><td class=\"num\">" + mib_fixed(v.max_peak_mib) + "</td></tr>\n";
  }
  return s + "</tbody>\n</table>\n";
}

// The time limit and its margins, in the words of the terminal's lines.
std::string time_limit_section(const Report& r) {
  std::string s = "<h2 id=\"time-limit\">Time limit</h2>\n<ul class=\"time-limit\">\n";
  for (const std::string& line : render::time_limit_lines(r.time)) {
    // Searching backwards from position 0 can match nowhere but at the start, so this asks whether
    // the line begins with the word. The colour thus depends on the wording that time_limit_lines
    // uses.
    const bool warning = line.rfind("WARNING", 0) == 0;
    s += std::string(warning ? "<li class=\"v-warn\">" : "<li>") + html_escaped(line) + "</li>\n";
  }
  return s + "</ul>\n";
}

// A package's submissions hopsuite cannot run, and why.
std::string unsupported_section(const Report& r) {
  std::string s = "<h2 id=\"unsupported\">Submissions not run</h2>\n<ul class=\"unsupported\">\n";
  for (const package::Submission& sub : r.unsupported) {
    s += "<li><span class=\"mono\">" + html_escaped(sub.path) + "</span> (" + html_escaped(sub.expected.name) + "): " +
         html_escaped(sub.why_not) + "</li>\n";
  }
  return s + "</ul>\n";
}

// Just the ASCII letters a to z are changed, by arithmetic and so without regard to the locale. A
// text starting with a digit, a capital or a byte of a longer character stays as it is.
std::string capitalised(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

// Bytes as they are, in a block; an empty one said so.
std::string bytes_block(const std::string& label, const std::string& css, const std::string& bytes) {
  // An empty pre element would look like a layout slip, so emptiness is put into words. The label
  // and class go in unescaped and must be fixed text from the code; the bytes are escaped.
  if (bytes.empty()) return "<p class=\"" + css + "\">" + label + ": empty</p>\n";
  return "<p>" + label + ":</p>\n<pre class=\"" + css + "\">" + html_escaped(bytes) + "</pre>\n";
}

// The package's own validators and checker: a row each, then every hole
// with what a setter needs to make a test of it.
std::string package_programs_section(const Report& r) {
  std::string s = "<h2 id=\"package-programs\">The package's validators and checker</h2>\n";
  // An empty sentence means there is nothing to say about the judging, and then the note is
  // dropped.
  if (const std::string judges = render::checker_judges_text(r); !judges.empty()) {
    s += "<p class=\"note checker-judges\">" + html_escaped(capitalised(judges)) + ".</p>\n";
  }
  s += "<table class=\"package-programs\">\n<thead><tr><th>Kind</th><th>Program</th><th>Built</th><th>Given and "
       "answered</th><th>Holes</th><th>Time</th></tr></thead>\n<tbody>\n";
  std::size_t number = 0;
  for (const audit::ProgramReport& p : r.package_programs) {
    // There are two places for a reason: the report's own comes first, and the one recorded with
    // the program is used when that is empty. An empty result from both means the program was run.
    const std::string not_run = p.not_run.empty() ? p.program.not_run.value_or("") : p.not_run;
    const std::string kind = std::string(package::program_kind_name(p.program.kind)) +
                             (p.program.convention == package::Convention::testlib ? " (testlib)" : "");
    s += "<tr id=\"package-program-" + std::to_string(++number) + "\" data-program=\"" + html_escaped(p.program.path) +
         "\"><td>" + kind + "</td><td class=\"mono\">" + name_html(p.program.path) + "</td>";
    // A program that was not run still fills six cells, so the columns stay aligned. Its
    // data-holes is empty instead of "0", which keeps "not examined" apart from "examined, none
    // found".
    if (!not_run.empty()) {
      s += "<td class=\"v-warn\">not run: " + html_escaped(not_run) +
           "</td><td></td><td class=\"holes\" data-holes=\"\"></td><td></td>";
    } else {
      s += "<td>" + html_escaped(p.built) + "</td><td>" + html_escaped(render::program_counts_text(p)) +
           "</td><td class=\"holes " + (p.holes.empty() ? "v-good" : "v-bad") + "\" data-holes=\"" +
           std::to_string(p.holes.size()) + "\">" + std::to_string(p.holes.size()) + "</td><td class=\"num\">" +
           seconds_scaled(p.seconds) + "</td>";
    }
    s += "</tr>\n";
  }
  s += "</tbody>\n</table>\n";
  // The counter is not reset for each program. If the first program has two holes, the next one
  // starts at hole-3, so ids stay unique and hole-1 is the very first, as first_faults expects.
  std::size_t hole = 0;
  for (const audit::ProgramReport& p : r.package_programs) {
    if (p.holes.empty()) continue;
    // What is shown for a hole depends on this: a validator is judged on an input alone, a checker
    // on an output set against the right answer.
    const bool checker = p.program.kind == package::ProgramKind::checker;
    s += "<h3>Holes of <span class=\"mono\">" + html_escaped(p.program.path) + "</span></h3>\n<ul class=\"holes\">\n";
    for (const audit::Hole& h : p.holes) {
      s += "<li class=\"hole\" id=\"hole-" + std::to_string(++hole) + "\" data-kind=\"" +
           std::string(render::hole_kind_name(h.kind)) + "\"><p><strong>" + html_escaped(hole_title(h)) +
           "</strong></p>\n";
      if (!h.rule.empty()) s += "<p class=\"rule\">Rule: " + html_escaped(h.rule) + "</p>\n";
      if (!h.message.empty()) s += "<p class=\"message\">Message: <code>" + html_escaped(h.message) + "</code></p>\n";
      // For a validator the input is the whole finding, so it is printed even when empty, since an
      // empty file may be the very case. For a checker an empty input is left out.
      if (!checker || !h.input.empty()) s += bytes_block("Input", "input", h.input);
      // Both blocks appear even when empty, because an empty output can itself be what the checker
      // got wrong.
      if (checker) s += bytes_block("Output", "output", h.output) + bytes_block("Right answer", "answer", h.answer);
      s += "</li>\n";
    }
    s += "</ul>\n";
  }
  return s;
}

// The samples take their class and name from cell_class and cell_name, the same functions
// matrix_cell uses, so colours and words cannot drift from the matrix. The meanings alone are
// written here.
std::string legend() {
  using audit::Cell;
  struct Entry {
    Cell cell;
    const char* meaning;
  };
  // The order here is the order on the page. A new kind of cell needs an entry of its own, or it
  // will appear in the matrix unexplained.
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
         std::string(render::cell_name(e.cell)) + "</span>";
  }
  return s + "</p>\n<p class=\"note judged-legend\">Under each answer or outcome, the verdict a judge would give: AC, WA, "
             "RTE (crash or own failure), TLE, MLE, OLE (too much output); * timed again alone.</p>\n";
}

// Beside a failing verdict: what the program printed, shortened, and the
// answer expected.
std::string printed_and_expected(const audit::Run& run, const TestRecord& t) {
  std::string s;
  // A run that failed has no answer to quote, so the "got" part is left out and the expected
  // answer may stand alone.
  if (run.started && run.outcome.ok()) {
    std::string printed = joined_tokens(run.outcome.out);
    if (printed.empty()) printed = "(nothing)";
    // The same cut as in cell_text: over twelve bytes, the first eleven and an ellipsis.
    if (printed.size() > 12) printed = printed.substr(0, 11) + "\u2026";
    s += "<span class=\"printed\">got " + html_escaped(printed) + "</span>";
  }
  // A test may lack a reference answer, in which case reference() is null and nothing is said
  // about what was expected.
  if (const Outcome* ref = t.reference()) {
    std::string expected = joined_tokens(ref->out);
    if (expected.size() > 12) expected = expected.substr(0, 11) + "\u2026";
    s += "<span class=\"expected\">want " + html_escaped(expected) + "</span>";
  }
  return s;
}

// The index i means the same program in all_programs() and in the test's runs; the two lists must
// keep one order, or answers would appear under another program's name.
std::string matrix_cell(const Report& r, const TestRecord& t, std::size_t i) {
  const std::string program(hop::solvers::all_programs()[i].name);
  // A test can have fewer runs than there are programs. Such a cell is a dash with an empty
  // data-cell, and returning here keeps the access below in range.
  if (i >= t.runs.size()) {
    return "<td class=\"c-none\" data-program=\"" + html_escaped(program) + "\" data-cell=\"\">&#8212;</td>";
  }
  const audit::Run& run = t.runs[i];
  const std::string cell(render::cell_name(run.cell));
  // The tooltip is put together as plain text and escaped once as a whole at the end, so the parts
  // added on the way must not be HTML.
  std::string tip = program + " on " + t.files.name + ": " + cell + "; " +
                    (run.started ? std::string(outcome_name(run.outcome.kind)) : "not run");
  if (run.started && run.outcome.ok()) tip += " " + escaped(run.outcome.out);
  // A run that started explains itself through its outcome; for one that did not, the reason has
  // to be worked out from the report and the test.
  const std::string reason = run.started ? run.outcome.reason : render::note_text(r, t, i);
  if (!reason.empty()) tip += " (" + reason + ")";
  tip += "; " + seconds_scaled(run.outcome.seconds) + ", " + cpu_text(run) + ", " + mib_fixed(run.outcome.peak_mib) +
         reused_text(run);
  // The text here carries the star of a retimed run, while the data-judged attribute below takes
  // the bare name, so a search for "TLE" in the attributes also finds retimed runs.
  const std::string judged = judged_text(run);
  if (!judged.empty()) tip += "; judged " + judged;
  return "<td class=\"" + cell_class(run.cell) + "\" data-program=\"" + html_escaped(program) + "\" data-cell=\"" +
         html_escaped(cell) + "\" data-judged=\"" + std::string(render::judged_name(run.judged)) + "\" title=\"" + html_escaped(tip) + "\">" +
         html_escaped(cell_text(run)) + (judged.empty() ? "" : "<span class=\"judged\">" + judged + "</span>") +
         (run.cell == audit::Cell::disagrees ? printed_and_expected(run, t) : "") + "</td>";
}

// A setter's solution on one test: its judge verdict, coloured by it; the
// test that shows a miss is outlined.
std::string solution_cell(const Report& r, const TestRecord& t, std::size_t s) {
  // The index s must fit the report's solutions; that the test has a run for it is checked next,
  // as in matrix_cell.
  const audit::SolutionVerdict& v = r.solutions[s];
  const std::string name = html_escaped(v.name);
  if (s >= t.solution_runs.size()) {
    return "<td class=\"solution-run j-none\" data-solution=\"" + name + "\" data-judged=\"\">&#8212;</td>";
  }
  const audit::Run& run = t.solution_runs[s];
  const std::string judged = judged_text(run);
  // Both halves are needed: the solution must have missed its expectation, and this must be the
  // test named as showing it. At other tests the same solution is drawn without the outline.
  const bool shows_miss = !v.met && v.shown_by == t.files.name;
  std::string tip = v.name + " on " + t.files.name + ": " +
                    (run.started ? std::string(outcome_name(run.outcome.kind)) : "not run");
  if (run.started && run.outcome.ok()) tip += " " + escaped(run.outcome.out);
  if (!run.outcome.reason.empty()) tip += " (" + run.outcome.reason + ")";
  tip += "; " + seconds_scaled(run.outcome.seconds) + ", " + cpu_text(run) + ", " + mib_fixed(run.outcome.peak_mib) +
         reused_text(run);
  // The outlined cell also says in its tooltip what was expected and what happened, so the reader
  // need not go back to the solutions table.
  if (shows_miss) tip += "; " + render::solution_text(r, s);
  // The checker's word appears twice: whole in the tooltip and shortened under the verdict.
  // Without a word neither is added.
  const std::string word = render::checker_word(run);
  if (!word.empty()) tip += "; checker: " + word;
  const std::string said =
      word.empty() ? "" : "<span class=\"checker\">checker: " + html_escaped(render::short_message(word)) + "</span>";
  return "<td class=\"solution-run " + judged_class(run.judged) + (shows_miss ? " shows-miss" : "") +
         "\" data-solution=\"" + name + "\" data-judged=\"" + std::string(render::judged_name(run.judged)) + "\" title=\"" + html_escaped(tip) + "\">" +
         (judged.empty() ? "&#8212;" : judged) +
         (run.judged == audit::Judged::wrong_answer ? printed_and_expected(run, t) : "") +
         said +
         "</td>";
}

// A test's name heading a row of a matrix, linked to its facts.
std::string test_header(const Report& r, std::size_t row) {
  // This opens the table row and leaves it open; the caller adds its cells and must close it. The
  // row is an index into the report's tests, also in a group's matrix, so the link leads to the
  // right line of tests_table.
  const TestRecord& t = r.tests[row];
  return "<tr data-test=\"" + html_escaped(t.files.name) + "\"><th><a href=\"#test-" + std::to_string(row + 1) + "\">" +
         name_html(t.files.name) + "</a></th>";
}

// The setter's solutions on every test, apart from the fifteen's matrix.
std::string solution_matrix(const Report& r) {
  std::string s = "<h2 id=\"solution-runs\">Solutions per test</h2>\n<p class=\"note\">The verdict a judge gives "
                  "each solution; under a wrong answer what it printed and the answer expected; * timed again "
                  "alone; the test that shows a missed expectation outlined.</p>\n<table class=\"matrix solution-matrix\">\n"
                  "<thead><tr><th>Test</th>";
  // The columns follow the order of r.solutions, and the cell loop below walks the same indices,
  // which is what keeps headings and verdicts together.
  for (const audit::SolutionVerdict& v : r.solutions) {
    s += "<th class=\"program solution\" title=\"" + html_escaped(v.name) + "\">" +
         html_escaped(solution_label(r, v.name)) + "</th>";
  }
  s += "</tr></thead>\n<tbody>\n";
  for (std::size_t row = 0; row < r.tests.size(); ++row) {
    s += test_header(r, row);
    for (std::size_t i = 0; i < r.solutions.size(); ++i) s += solution_cell(r, r.tests[row], i);
    s += "</tr>\n";
  }
  return s + "</tbody>\n</table>\n";
}

// The matrix of the tests at `rows` (indices into the report's tests).
std::string matrix_table(const Report& r, const std::string& css, const std::vector<std::size_t>& rows) {
  // The headings come from the report's verdicts and matrix_cell takes its names from this list,
  // so the cell loop stops at the shorter of the two and never indexes past the end of either.
  const auto all = hop::solvers::all_programs();
  std::string s = "<table class=\"" + css + "\">\n<thead><tr><th>Test</th>";
  for (const audit::ProgramVerdict& v : r.programs) s += "<th class=\"program\">" + html_escaped(v.name) + "</th>";
  s += "</tr></thead>\n<tbody>\n";
  for (const std::size_t row : rows) {
    // An index beyond the report's tests is skipped, so a bad entry costs one row and not an
    // access outside the vector.
    if (row >= r.tests.size()) continue;
    const TestRecord& t = r.tests[row];
    s += test_header(r, row);
    for (std::size_t i = 0; i < r.programs.size() && i < all.size(); ++i) s += matrix_cell(r, t, i);
    s += "</tr>\n";
  }
  return s + "</tbody>\n</table>\n";
}

std::string matrix(const Report& r) {
  // The whole matrix is the group table given every test: the list of rows is simply 0, 1, 2 and
  // so on, in report order.
  std::vector<std::size_t> rows(r.tests.size());
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
  return "<h2 id=\"matrix\">Kill matrix</h2>\n" + legend() + matrix_table(r, "matrix", rows);
}

// The separator goes in as HTML without escaping, so it must be fixed text; the names are escaped.
// Callers pass a blank or an equals sign between blanks.
std::string names_list(const std::vector<std::string>& names, const std::string& between) {
  std::string s;
  for (const std::string& name : names) {
    if (!s.empty()) s += between;
    s += "<span class=\"mono\">" + html_escaped(name) + "</span>";
  }
  return s;
}

// The bounds some test reaches (with the first that does) and those none does.
std::string reach_paragraphs(const std::vector<input::BoundReach>& reach) {
  // One pass fills both lists, so each keeps the order of the bounds, and a paragraph appears only
  // when its list has something in it.
  std::string reached, never;
  for (const input::BoundReach& b : reach) {
    const std::string bound = "<span class=\"mono\" data-bound=\"" + b.label() + "\">" + b.label() + " " +
                              number_text(b.value) + "</span>";
    // The two branches are not opposites. A bound that was reached is listed whether or not it was
    // set, but an unreached one is named just when it was set; otherwise it appears in neither
    // list.
    if (b.reached_by) {
      reached += (reached.empty() ? "" : ", ") + bound + " by <span class=\"mono\">" + html_escaped(*b.reached_by) +
                 "</span>";
    } else if (b.set) {
      never += (never.empty() ? "" : ", ") + bound;
    }
  }
  std::string s;
  if (!reached.empty()) s += "<p class=\"reached\">Reached: " + reached + "</p>\n";
  if (!never.empty()) s += "<p class=\"never-reached\">Never reached: " + never + "</p>\n";
  return s;
}

// A plain search is enough here, as it runs over the variants killed by a single group.
bool kills(const audit::GroupReport& g, std::string_view variant) {
  return std::find(g.kills.begin(), g.kills.end(), variant) != g.kills.end();
}

// Which separable variant each group kills, and the whole package.
std::string kills_per_group(const Report& r) {
  std::string s =
      "<h2 id=\"kills-per-group\">Kills per group</h2>\n<table class=\"kills-per-group\">\n<thead><tr><th>Variant</th>";
  for (const audit::GroupReport& g : r.groups) {
    s += "<th class=\"program mono\">" + name_html(group_title(g.group.name)) + "</th>";
  }
  s += "<th>All</th></tr></thead>\n<tbody>\n";
  // The state is given three times, as colour, as data-killed and as text, and the colours are
  // those of the kill matrix.
  const auto cell = [](const std::string& group, bool killed) {
    return "<td class=\"" + std::string(killed ? "c-kills" : "c-same") + "\" data-group=\"" + html_escaped(group) +
           "\" data-killed=\"" + (killed ? "yes" : "no") + "\">" + (killed ? "killed" : "&#8212;") + "</td>";
  };
  for (const audit::ProgramVerdict& v : r.programs) {
    // References are not there to be killed, and an inseparable variant would be a row of dashes
    // that no test could change.
    if (v.role != Role::variant || v.verdict == audit::Verdict::inseparable) continue;
    const std::string name = html_escaped(v.name);
    s += "<tr data-variant=\"" + name + "\"><th class=\"mono\">" + name + "</th>";
    for (const audit::GroupReport& g : r.groups) s += cell(g.group.name, kills(g, v.name));
    // The last column comes from the overall verdict and not from joining the group cells, so a
    // kill by a test outside the groups counts too.
    s += cell("", v.verdict == audit::Verdict::killed) + "</tr>\n";
  }
  return s + "</tbody>\n</table>\n";
}

// One section per group: its validator arguments, its bounds, its tests
// with their cells and the variants it kills.
std::string group_sections(const Report& r) {
  std::string s = "<h2 id=\"groups\">Groups</h2>\n";
  std::size_t number = 0;
  for (const audit::GroupReport& g : r.groups) {
    // Raised before its first use, so the first group gets "group-1", which matches the index plus
    // one that first_faults links to.
    ++number;
    const std::string name = html_escaped(g.group.name);
    s += "<section class=\"group\" id=\"group-" + std::to_string(number) + "\" data-group=\"" + name + "\">\n";
    // Having no kills is said in the heading as well as below the table, so that it shows while
    // skimming.
    s += "<h3>Group <span class=\"mono\">" + html_escaped(group_title(g.group.name)) + "</span>: " +
         plural(static_cast<std::int64_t>(g.tests.size()), "test", "tests") +
         (g.kills.empty() ? ", killing no variant" : "") + "</h3>\n";
    if (!g.group.args.empty()) {
      s += "<p class=\"args\">Validator arguments <code>" + html_escaped(g.group.args) + "</code> (<span class=\"mono\">" +
           html_escaped(g.group.args_from) + "</span>)</p>\n";
    }
    // Unknown options are mentioned without the fault colour, since they were merely not applied;
    // errors in options that are known get the list of faults below.
    if (!g.group.narrowing.unknown.empty()) {
      s += "<p class=\"unknown-args\">Not hopsuite bound options, not applied: " +
           names_list(g.group.narrowing.unknown, " ") + "</p>\n";
    }
    if (!g.group.narrowing.errors.empty()) {
      s += "<ul class=\"faults arg-errors\">\n";
      for (const std::string& e : g.group.narrowing.errors) {
        s += "<li class=\"v-bad\">Fault in the validator arguments: " + html_escaped(e) + "</li>\n";
      }
      s += "</ul>\n";
    }
    s += reach_paragraphs(g.reached);
    s += matrix_table(r, "matrix group-matrix", g.tests);
    std::vector<std::string> killed;
    // The kills are string views and names_list takes strings, so each one is copied first.
    for (const std::string_view k : g.kills) killed.emplace_back(k);
    s += killed.empty() ? "<p class=\"kills\">Kills no variant.</p>\n"
                        : "<p class=\"kills\">Kills " + names_list(killed, " ") + "</p>\n";
    s += "</section>\n";
  }
  return s;
}

// What the tests reach together, which are the same, and which add nothing.
std::string coverage_notes(const Report& r) {
  std::string s;
  // The overall bounds are shown for a package read as a folder and having tests; without tests
  // every bound would be called unreached, which says nothing.
  if (r.package->mode == package::Mode::folder && !r.tests.empty()) {
    s += "<h2 id=\"reached\">Bounds reached by all tests</h2>\n";
    if (!r.groups.empty()) s += "<p class=\"note\">Under the bounds outside the groups.</p>\n";
    s += "<div class=\"reach-all\">\n" + reach_paragraphs(r.reached) + "</div>\n";
  }
  // This and the next part are written just when they have entries, so the function can return an
  // empty string. It can also return several headings, which is why audit_page does not fold it.
  if (!r.identical.empty()) {
    s += "<h2 id=\"identical\">Identical inputs</h2>\n<ul class=\"identical\">\n";
    for (const std::vector<std::string>& same : r.identical) s += "<li>" + names_list(same, " = ") + "</li>\n";
    s += "</ul>\n";
  }
  if (!r.adds_nothing.empty()) {
    s += "<h2 id=\"adds-nothing\">Tests adding nothing</h2>\n<p class=\"note\">Tests that kill no variant the "
         "tests before them leave alive:</p>\n<ul class=\"adds-nothing\">\n";
    for (const std::string& t : r.adds_nothing) s += "<li class=\"mono\">" + html_escaped(t) + "</li>\n";
    s += "</ul>\n";
  }
  return s;
}

std::string answer_status_class(audit::AnswerStatus status, bool strict) {
  using audit::AnswerStatus;
  if (status == AnswerStatus::right) return "v-good";
  // The colour follows the strict setting, in step with the rank the summary gives the same file.
  if (status == AnswerStatus::untidy) return strict ? "v-bad" : "v-warn";
  if (status == AnswerStatus::wrong || status == AnswerStatus::missing) return "v-bad";
  return "v-other";
}

template <class T>
std::string optional_text(const std::optional<T>& v) {
  // An absent value gives an empty cell, which differs from a 0 that was really read.
  return v ? number_text(*v) : std::string();
}

std::string tests_table(const Report& r) {
  // The Group column depends on this flag twice, in the heading and in the rows. Both must test
  // the same flag, or the cells after it shift by one column.
  const bool package = r.package->layout != package::Layout::flat;
  std::string s =
      "<h2 id=\"tests\">Tests</h2>\n<table class=\"tests\">\n<thead><tr><th>Test</th>" +
      std::string(package ? "<th>Group</th>" : "") + "<th>Input</th>"
      "<th>Answer file</th><th>n</th><th>m</th><th>k</th><th>Valid</th><th>Unit weights</th>"
      "<th>Reference answer</th><th>Answer file status</th></tr></thead>\n<tbody>\n";
  std::size_t row = 0;
  for (const TestRecord& t : r.tests) {
    ++row;
    // This string holds HTML, since the list of problems is nested in the cell; it goes into the
    // row unescaped, and the problem lines are therefore escaped one by one.
    std::string valid = "yes";
    if (!t.valid()) {
      valid = "no<ul class=\"problems\">";
      for (const std::string& p : render::problem_lines(t)) valid += "<li>" + html_escaped(p) + "</li>";
      valid += "</ul>";
    }
    // The pointer is null when the test has no reference answer; the cell is then left empty.
    const Outcome* ref = t.reference();
    // The mark "(sample)" is added for a sample test unless its group is itself called "sample",
    // where it would say the same thing twice.
    s += "<tr id=\"test-" + std::to_string(row) + "\" data-test=\"" + html_escaped(t.files.name) +
         "\"><td class=\"mono\">" + name_html(t.files.name) + "</td><td class=\"mono\">" +
         (package ? name_html(t.files.group) + (t.files.sample && t.files.group != "sample" ? " (sample)" : "") + "</td><td class=\"mono\">"
                  : std::string()) +
         name_html(t.files.input) + "</td><td class=\"mono\">" + name_html(t.files.answer.value_or("")) +
         "</td><td class=\"num\">" + optional_text(t.n) + "</td><td class=\"num\">" + optional_text(t.m) +
         "</td><td class=\"num\">" + optional_text(t.k) + "</td><td>" + valid + "</td><td>" +
         (t.unit_weights ? "yes" : "no") + "</td><td class=\"mono\">" +
         html_escaped(ref ? joined_tokens(ref->out) : "") +
         "</td><td class=\"" + answer_status_class(t.answer_status, r.settings.strict) + "\">" +
         std::string(render::answer_status_name(t.answer_status)) + "</td></tr>\n";
  }
  return s + "</tbody>\n</table>\n";
}

// A drawing of one test; nothing when the page does not draw it.
std::string figure(const TestRecord& t, std::size_t index, const PageOptions& o) {
  // This check has to come first: it guarantees that the test has a problem, which the next line
  // reads without asking.
  if (!page_draws(t, o)) return {};
  const input::Problem& p = *t.problem;
  // The walk is worked out again for the caption; page_graphs computes it from the same problem
  // for the picture.
  const BestWalk walk = best_walk(p);
  const std::string name = html_escaped(t.files.name);
  std::string s = "<figure data-test=\"" + name + "\"><figcaption><span class=\"mono\">" + name +
                  "</span>: n = " + std::to_string(p.n) + ", m = " + std::to_string(p.edges.size()) + "; " +
                  html_escaped(walk_title(p, walk)) + "</figcaption>\n";
  // The index is the test's place in the report, the same key page_graphs uses, so pictures made
  // from those graphs have to keep their keys. A missing entry turns into a note in place of the
  // picture.
  const auto drawn = o.drawings->find(index);
  const audit::Svg svg = drawn != o.drawings->end() ? drawn->second : audit::Svg{"", "not laid out"};
  s += svg.ok() ? svg.svg : "<p class=\"note\">No drawing: " + html_escaped(svg.trouble) + "</p>";
  return s + "</figure>\n";
}

std::string drawings(const Report& r, const PageOptions& o) {
  std::string s = "<h2 id=\"drawings\">Small tests</h2>\n<p class=\"note\">Tests with n &#8804; " +
                  std::to_string(o.max_drawn_n) + " and m &#8804; " + std::to_string(o.max_drawn_m) +
                  ", an optimal walk of exactly k hops from vertex 1 in red.</p>\n";
  // A null map means the layout tool was not there. Returning here also protects figure, which
  // reads the map through the pointer without a check.
  if (!o.drawings) {
    return s + "<p class=\"note no-dot\">Graphviz's <code>dot</code> command was not found, so the small tests "
               "are not drawn.</p>\n";
  }
  // The figures are gathered apart from the heading, so that an empty string shows that no test
  // qualified and a note can say so.
  std::string figures;
  for (std::size_t i = 0; i < r.tests.size(); ++i) figures += figure(r.tests[i], i, o);
  if (figures.empty()) return s + "<p class=\"note\">No test is small enough to draw.</p>\n";
  return s + figures;
}

std::string added_and_ignored(const Report& r) {
  std::string s;
  if (!r.added.empty()) {
    s += "<h2 id=\"added\">Added by --fix</h2>\n<ul class=\"added\">\n";
    for (const package::Added& a : r.added) {
      s += "<li><span class=\"mono\">" + html_escaped(a.input) + "</span> with <span class=\"mono\">" +
           html_escaped(a.answer) + "</span>";
      if (!a.description.empty()) {
        s += " (described in <span class=\"mono\">" + html_escaped(a.description) + "</span>)";
      }
      s += " kills <span class=\"mono\">" + html_escaped(tests_named(a.kills)) + "</span>";
      // The instructions for problem.xml appear just for an added test that has a line to put
      // there; for others the file names and kills are the whole entry.
      if (!a.test_line.empty()) {
        s += "<br>copy it into the package as <span class=\"mono\">" + html_escaped(a.name) +
             "</span> and add to problem.xml as test " + number_text(a.index) + ": <code class=\"test-line\">" +
             html_escaped(a.test_line) + "</code>";
      }
      s += "</li>\n";
    }
    s += "</ul>\n";
  }
  if (!r.package->ignored.empty()) {
    s += "<h2 id=\"ignored\">Ignored files</h2>\n<ul class=\"ignored\">\n";
    for (const std::string& f : r.package->ignored) s += "<li class=\"mono\">" + html_escaped(f) + "</li>\n";
    s += "</ul>\n";
  }
  return s;
}

}  // namespace

// The result fits both element text and quoted attributes, since both kinds of quotes are
// replaced. It is also always valid UTF-8, whatever bytes come in. Calling it on its own result
// would escape the ampersands a second time.
std::string html_escaped(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // Plain char may be signed, and a byte such as 0xC3 would then be negative and pass as below
    // 0x80.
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
          if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7f) {
            // These bytes are U+FFFD, the replacement character. A carriage return falls under
            // this too: "a\r\n" comes out as "a", the replacement character and a line end.
            s += "\xEF\xBF\xBD";
          } else {
            s += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    // A length of 0 means that no valid sequence starts here; the last branch below deals with
    // that.
    const std::size_t len = utf8_sequence(text, i);
    // U+0080 to U+009F are control characters too.
    const bool control = len == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    // These characters are the byte 0xC2 followed by 0x80 to 0x9F. The no-break space, 0xC2 0xA0,
    // lies just past that range and is kept.
    if (control) {
      s += "\xEF\xBF\xBD";
      i += len;
    } else if (len > 0) {
      s.append(text.substr(i, len));
      i += len;
    } else {
      // Moving on by a single byte lets a good character right after a broken one be read
      // properly; each bad byte leaves its own mark.
      s += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return s;
}

// This one rule decides both which graphs page_graphs writes and which figures the page holds, so
// a picture is never laid out for a test that is not shown.
bool page_draws(const TestRecord& t, const PageOptions& o) {
  if (!t.problem) return false;
  const input::Problem& p = *t.problem;
  // The lower bound on n matters because the walk starts at vertex 1, which must exist. The upper
  // bounds include their limits: a test with exactly max_drawn_n vertices is still drawn.
  if (p.n < 1 || p.n > o.max_drawn_n || p.edges.size() > o.max_drawn_m) return false;
  // A test can have a parsed problem and still be invalid, for example with an edge to vertex 9
  // when n is 5. Such a test is not drawn, so the walk and the graph see no vertex outside 1 to n.
  return std::all_of(p.edges.begin(), p.edges.end(),
                     [&](const input::Triple& e) { return e.u >= 1 && e.u <= p.n && e.v >= 1 && e.v <= p.n; });
}

std::map<std::size_t, std::string> page_graphs(const Report& r, const PageOptions& o) {
  std::map<std::size_t, std::string> graphs;
  for (std::size_t i = 0; i < r.tests.size(); ++i) {
    // The test's index is the key, so the map has gaps where tests are too large. Whatever draws
    // these must return its pictures under the same keys, because figure looks them up that way.
    if (page_draws(r.tests[i], o)) graphs.emplace(i, dot_graph(*r.tests[i].problem, best_walk(*r.tests[i].problem), {}));
  }
  return graphs;
}

std::string audit_page(const Report& r, const PageOptions& o) {
  std::string s = kHead;
  s += "<title>hopsuite audit: " + html_escaped(r.package->path) + "</title>\n";
  s += kStyle;
  // One flag governs both the extra style and the section that needs it, so neither can appear
  // without the other.
  const bool programs_shown = !r.package_programs.empty() || r.checker_judges;
  if (programs_shown) s += kProgramsStyle;
  s += "</head>\n<body>\n";
  s += "<h1>hopsuite audit of <code>" + html_escaped(r.package->path) + "</code>" +
       (r.package->layout == package::Layout::flat ? "" : " (" + std::string(package::layout_name(r.package->layout)) + ")") + "</h1>\n";
  s += summary(r);
  // The line on reuse appears whenever a store was in use, even with no run reused, which tells
  // the reader that the figures are fresh.
  if (r.store_used) {
    s += "<p class=\"reuse\">" + plural(static_cast<std::int64_t>(r.runs_reused), "run", "runs") +
         " reused from earlier audits (their times and memory are those runs'), " + std::to_string(r.runs_made) +
         " run</p>\n";
  }
  s += "<p class=\"setting\">Answers compared by " + std::string(r.settings.compare == Compare::exact ? "exact" : "tokens") +
       "; limits per run: " + number_text(r.settings.limits.seconds) + " s, " + number_text(r.settings.limits.memory_mib) +
       " MiB" + (r.settings.strict ? "; answer files must be canonical (--strict)" : "") + ".</p>\n";
  if (!r.time.isolation.empty()) s += "<p class=\"setting\">Setters' programs: " + html_escaped(r.time.isolation) + ".</p>\n";
  std::string mine;
  if (!r.solutions.empty()) mine += folded(solutions_table(r)) + folded(solution_matrix(r));
  // The time limit has something to say even without solutions if a limit is known, so its
  // condition is wider than the one above.
  if (!r.solutions.empty() || r.time.seconds) mine += folded(time_limit_section(r));
  if (!r.unsupported.empty()) mine += folded(unsupported_section(r));
  if (programs_shown) mine += folded(package_programs_section(r));
  std::string package;
  if (!r.groups.empty()) package += folded(kills_per_group(r)) + folded(group_sections(r));
  const std::string programs = folded(programs_table(r)) + folded(matrix(r));
  // The notes on coverage stay outside the fold, as they may be empty or hold several headings,
  // and folded expects one heading at the start.
  const std::string tests = folded(tests_table(r)) + coverage_notes(r);
  // With solutions of the setter's, what they wrote leads, the fifteen come last.
  s += first_faults(r);
  // The four parts are complete strings by now, so their order can change freely; the links
  // between them go by id and do not depend on it.
  s += r.solutions.empty() ? programs + mine + package + tests : mine + package + tests + programs;
  s += folded(drawings(r, o));
  s += added_and_ignored(r);
  s += "</body>\n</html>\n";
  return s;
}

}  // namespace hopsuite::render
