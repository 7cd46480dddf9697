// Renders an audit or a run: tables for people and CSV for tools (the JSON
// document is json.cpp).
#include "hopsuite/render/report.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hopsuite/package/naming.hpp"
#include "hopsuite/core/format.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/render/words.hpp"

namespace hopsuite::render {

using package::Added;
using audit::AnswerStatus;
using audit::Cell;
using audit::GroupReport;
using audit::Hole;
using audit::HoleKind;
using package::Layout;
using package::Mode;
using audit::ProgramReport;
using audit::ProgramVerdict;
using audit::Report;
using audit::Rules;
using audit::Run;
using audit::SolutionVerdict;
using package::Submission;
using audit::TestRecord;
using audit::Verdict;
using audit::rules_of;
using package::expected_answer_file;
using package::layout_name;


namespace {

// The one form of a name in the terminal report (a test, a file, a group, a
// solution's path): as it is when printable, quoted and escaped when not. A
// name could hold control bytes that move the cursor, retitle the window or
// break a row; a blank would run into the next name of a list, and a quote
// would pass for the quoted form of another name.
std::string shown_name(const std::string& name) {
  const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return c > ' ' && c < 0x7f && c != '"';
  });
  return plain && name.size() <= 200 ? name : escaped(name, 200);
}

// Messages as they are when printable, quoted and escaped when not.
std::string shown_text(const std::string& text, std::size_t limit) {
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c < 0x7f; });
  return plain && text.size() <= limit ? text : escaped(text, limit);
}

// Text cut into lines of at most `width` at blanks; a word longer than that
// goes whole over as many lines as it takes, so nothing of a name is lost.
std::vector<std::string> pieces(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  for (std::string_view word : split_tokens(text)) {
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += ' ';
    while (line.size() + word.size() > width) {
      const std::size_t room = width - line.size();
      line.append(word.substr(0, room));
      word.remove_prefix(room);
      lines.push_back(std::move(line));
      line.clear();
    }
    line.append(word);
  }
  if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
  return lines;
}

// Columns two blanks apart that fit `width` (0: one line per row, however
// wide): the widest columns are narrowed and their cells wrapped at blanks,
// each piece under the column's start.
std::string fitted_table(const std::vector<std::vector<std::string>>& rows, std::size_t width,
                         const std::string& indent = "  ") {
  if (width == 0) return render_table(rows, indent);
  std::vector<std::size_t> w;
  for (const auto& row : rows) {
    if (w.size() < row.size()) w.resize(row.size(), 0);
    for (std::size_t c = 0; c < row.size(); ++c) w[c] = std::max(w[c], row[c].size());
  }
  if (w.empty()) return "";
  std::size_t total = indent.size() + 2 * (w.size() - 1);
  for (const std::size_t x : w) total += x;
  // Narrowed first down to the longest word of a column, so that names stay
  // whole where they can; then further, names going over lines.
  std::vector<std::size_t> word(w.size(), 0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      for (const std::string_view t : split_tokens(row[c])) word[c] = std::max(word[c], t.size());
    }
  }
  constexpr std::size_t kNarrowest = 8;
  for (const bool whole_words : {true, false}) {
    while (total > width) {
      std::size_t widest = w.size();
      for (std::size_t c = 0; c < w.size(); ++c) {
        const std::size_t floor = std::max(kNarrowest, whole_words ? word[c] : 0);
        if (w[c] > floor && (widest == w.size() || w[c] > w[widest])) widest = c;
      }
      if (widest == w.size()) break;
      --w[widest];
      --total;
    }
  }
  std::string out;
  for (const auto& row : rows) {
    std::vector<std::vector<std::string>> cells;
    std::size_t height = 1;
    for (std::size_t c = 0; c < row.size(); ++c) {
      cells.push_back(pieces(row[c], std::max<std::size_t>(w[c], 1)));
      height = std::max(height, cells.back().size());
    }
    for (std::size_t h = 0; h < height; ++h) {
      std::string line = indent;
      for (std::size_t c = 0; c < cells.size(); ++c) {
        const std::string& piece = h < cells[c].size() ? cells[c][h] : std::string();
        line += piece;
        if (c + 1 < cells.size()) line.append(w[c] - std::min(w[c], piece.size()) + 2, ' ');
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line + "\n";
    }
  }
  return out;
}

std::size_t widest_line(const std::string& text) {
  std::size_t widest = 0, at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    widest = std::max(widest, end - at);
    at = end + 1;
  }
  return widest;
}

// A matrix of short cells under long column names (rows[0]; the first
// column names the rows). When it does not fit `width`, the columns go by
// their `keys`, in blocks that fit, and each key is explained once below.
std::string fitted_matrix(const std::vector<std::vector<std::string>>& rows, const std::vector<std::string>& keys,
                          std::size_t width) {
  const std::string whole = render_table(rows, "  ");
  if (width == 0 || widest_line(whole) <= width || rows.empty()) return whole;
  const std::size_t columns = rows[0].size();
  std::vector<std::size_t> w(columns, 0);
  for (std::size_t c = 1; c < columns; ++c) w[c] = keys[c - 1].size();
  for (const auto& row : rows) {
    w[0] = std::max(w[0], row[0].size());
    for (std::size_t c = 1; c < columns && c < row.size(); ++c) {
      if (&row != &rows[0]) w[c] = std::max(w[c], row[c].size());
    }
  }
  std::string out;
  for (std::size_t first = 1; first < columns;) {
    std::size_t used = 2 + w[0], last = first;
    while (last < columns && (last == first || used + 2 + w[last] <= width)) used += 2 + w[last++];
    std::vector<std::vector<std::string>> block;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      std::vector<std::string> row{rows[r][0]};
      for (std::size_t c = first; c < last; ++c) {
        row.push_back(r == 0 ? keys[c - 1] : c < rows[r].size() ? rows[r][c] : std::string());
      }
      block.push_back(std::move(row));
    }
    out += (out.empty() ? "" : "\n") + fitted_table(block, width);
    first = last;
  }
  // The keys a few to a line, never one torn from its name.
  std::string line;
  for (std::size_t c = 1; c < columns; ++c) {
    if (keys[c - 1] == rows[0][c]) continue;
    const std::string entry = keys[c - 1] + " = " + rows[0][c] + (c + 1 < columns ? "," : "");
    if (!line.empty() && 4 + line.size() + 1 + entry.size() > width) {
      out += "    " + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + entry;
  }
  if (!line.empty()) out += "    " + line + "\n";
  return out;
}

// Lines of prose no wider than `width`: a long line goes on under its own
// indent and two blanks more.
std::string fitted_lines(const std::string& text, std::size_t width) {
  if (width == 0) return text;
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.size() <= width) {
      out += line + "\n";
      continue;
    }
    const std::size_t blanks = std::min(line.find_first_not_of(' '), width / 2);
    const std::string indent(blanks, ' ');
    const std::vector<std::string> parts = pieces(line.substr(blanks), width - blanks - 2);
    for (std::size_t i = 0; i < parts.size(); ++i) out += indent + (i ? "  " : "") + parts[i] + "\n";
  }
  return out;
}

std::string outcome_text(const Outcome& o) {
  if (o.ok()) return "wrote " + shown_answer(o.out);
  std::string s(outcome_name(o.kind));
  if (!o.reason.empty()) s += " (" + shown_text(o.reason, 200) + ")";
  return s;
}

// `raw` is the report before its names were shown: a file name made from
// another is shown once it is whole.
std::string problems(const Report& raw, const Report& r) {
  const auto all = hop::solvers::all_programs();
  std::string s;
  for (std::size_t index = 0; index < r.tests.size(); ++index) {
    const TestRecord& t = r.tests[index];
    std::vector<std::string> lines;
    if (!t.valid()) {
      lines.push_back(t.files.input + ": outside the data model, not counted for kills:");
      for (const std::string& p : problem_lines(t)) lines.push_back("  " + shown_text(p, 300));
    }
    const Outcome* ref = t.reference();
    switch (t.answer_status) {
      case AnswerStatus::right: break;
      case AnswerStatus::untidy:
        lines.push_back(*t.files.answer + (r.settings.strict ? ": NOT CANONICAL: " : ": warning, not canonical: ") +
                        "the right answer, but not written as the decimal answer and one line end");
        break;
      case AnswerStatus::wrong:
        lines.push_back(*t.files.answer + ": WRONG answer: the file says " + shown_answer(*t.answer_bytes) +
                        ", the reference answer is " + shown_answer(ref->out));
        break;
      case AnswerStatus::missing:
        lines.push_back("no answer file (" + shown_name(expected_answer_file(raw.tests[index].files)) + ")" +
                        (ref ? "; the reference answer is " + shown_answer(ref->out) : std::string()));
        break;
      case AnswerStatus::unchecked:
        lines.push_back(*t.files.answer + ": unchecked: hopheap gave no answer");
        break;
      case AnswerStatus::none: break;
    }
    for (std::size_t i = 0; i < t.runs.size() && i < all.size(); ++i) {
      const Run& run = t.runs[i];
      if (run.cell == Cell::disagrees) {
        lines.push_back(std::string(all[i].name) + " DISAGREES: " + outcome_text(run.outcome) +
                        (ref && i != reference_index() ? ", the reference answer is " + shown_answer(ref->out) : std::string()));
      } else if (run.cell == Cell::limits) {
        lines.push_back(std::string(all[i].name) + " could not answer within the limits: " +
                        outcome_text(run.outcome));
      } else if (run.cell == Cell::crash) {
        lines.push_back(std::string(all[i].name) + " crashed: " + outcome_text(run.outcome));
      }
    }
    if (lines.empty()) continue;
    s += "  " + t.files.name + ":\n";
    for (const std::string& l : lines) s += "    " + l + "\n";
  }
  return s;
}

std::string outcome_line(const Report& r) {
  std::vector<std::string> why;
  std::size_t invalid = 0, wrong = 0, missing = 0, unchecked = 0, untidy = 0;
  for (const TestRecord& t : r.tests) {
    invalid += !t.valid();
    untidy += r.settings.strict && t.answer_status == AnswerStatus::untidy;
    wrong += t.answer_status == AnswerStatus::wrong;
    missing += t.answer_status == AnswerStatus::missing;
    unchecked += t.answer_status == AnswerStatus::unchecked;
  }
  const auto count = [](std::size_t n, const char* one, const char* many) {
    return plural(static_cast<std::int64_t>(n), one, many);
  };
  const Rules rules = rules_of(r.package->mode);
  const bool listed = r.package->mode == Mode::listed;
  const std::string tool = listed ? "run" : "audit";
  if (!rules.invalid_input_fails) invalid = 0;  // reported, but they fail only an audit
  std::size_t package_errors = r.package_errors.size();
  for (const GroupReport& g : r.groups) package_errors += g.group.narrowing.errors.size();
  if (package_errors) why.push_back(count(package_errors, "fault of the package", "faults of the package"));
  if (const std::string holes = render::holes_text(r); !holes.empty()) why.push_back(holes);
  if (r.tests.empty()) why.push_back("no tests");
  if (invalid) why.push_back(count(invalid, "invalid input", "invalid inputs"));
  if (wrong) why.push_back(count(wrong, "wrong answer file", "wrong answer files"));
  if (missing) why.push_back(count(missing, "missing answer file", "missing answer files"));
  if (unchecked) why.push_back(count(unchecked, "unchecked answer file", "unchecked answer files"));
  if (untidy) why.push_back(count(untidy, "answer file not canonical", "answer files not canonical"));
  std::string disagree, survive;
  for (const ProgramVerdict& v : r.programs) {
    if (v.verdict == Verdict::disagrees) disagree += (disagree.empty() ? "" : ", ") + std::string(v.name);
    if (v.verdict == Verdict::survives) survive += (survive.empty() ? "" : ", ") + std::string(v.name);
  }
  if (!disagree.empty()) why.push_back("a reference solver disagrees (" + disagree + ")");
  std::string missed;
  for (const SolutionVerdict& v : r.solutions) {
    if (!v.met) missed += (missed.empty() ? "" : ", ") + v.name;
  }
  if (!missed.empty()) why.push_back("solutions miss their expected verdict (" + missed + ")");
  if (!survive.empty() && rules.survivor_fails) why.push_back("separable variants survive (" + survive + ")");
  if (why.empty() && listed) {
    return survive.empty() ? "run passed: every reference agrees, every separable variant killed\n"
                           : "run passed: every reference agrees; not killed by these inputs: " + survive + "\n";
  }
  if (why.empty()) return "audit passed: every input valid, every answer file right, every reference agrees, "
                          "every separable variant killed\n";
  std::string s = tool + " FAILED: ";
  for (std::size_t i = 0; i < why.size(); ++i) s += (i ? "; " : "") + why[i];
  return s + "\n";
}

// An answer as the run table shows it: the bytes without the last line end
// when printable, quoted and escaped when not.
std::string answer_cell(const Run& run) {
  if (!run.started || !run.outcome.ok()) return "-";
  std::string_view out = run.outcome.out;
  if (!out.empty() && out.back() == '\n') out.remove_suffix(1);
  const bool plain = !out.empty() && std::all_of(out.begin(), out.end(), [](char c) { return c > ' ' && c < 0x7f; });
  return plain ? std::string(out) : escaped(run.outcome.out);
}

std::string line_end_cell(const Run& run) {
  if (!run.started || !run.outcome.ok()) return "-";
  return run.outcome.out.ends_with('\n') ? "yes" : "no";
}

std::string outcome_cell(const Run& run) {
  return run.started ? std::string(outcome_name(run.outcome.kind)) : "not run";
}

// The facts of one input, the heading of its section.
std::string heading(const TestRecord& t) {
  const std::string& name = t.files.name;
  if (!t.valid()) {
    std::string s = name + ": INVALID input, no reference answer";
    for (const std::string& p : problem_lines(t)) s += "\n  " + shown_text(p, 300);
    return s;
  }
  std::string s = name + ": valid, n = " + std::to_string(*t.n) + ", m = " + std::to_string(*t.m) +
                  ", k = " + std::to_string(*t.k);
  const std::size_t ref = reference_index();
  if (const Outcome* answer = t.reference()) return s + "; reference answer " + shown_answer(answer->out) + " (hopheap)";
  if (ref < t.runs.size() && out_of_limits(t.runs[ref].outcome)) {
    return s + "; no reference answer (hopheap could not answer within the limits)";
  }
  return s + "; no reference answer (hopheap did not answer)";
}

// The report as the terminal shows it: every name in it passed once through
// shown_name, before any line (here or in words.cpp) is made of it.
Report with_shown_names(const Report& r) {
  Report s = r;
  const auto show = [](std::string& name) { name = shown_name(name); };
  const auto show_all = [&](std::vector<std::string>& names) {
    for (std::string& name : names) show(name);
  };
  const auto show_reach = [&](std::vector<input::BoundReach>& reach) {
    for (input::BoundReach& b : reach) {
      if (b.reached_by) show(*b.reached_by);
    }
  };
  auto package = std::make_shared<package::Package>(*r.package);
  show(package->path);
  show_all(package->ignored);
  s.package = std::move(package);
  for (Added& a : s.added) {
    show(a.input);
    show(a.answer);
    show(a.name);
    if (!a.description.empty()) show(a.description);
  }
  for (TestRecord& t : s.tests) {
    show(t.files.name);
    show(t.files.input);
    if (t.files.answer) show(*t.files.answer);
  }
  for (ProgramVerdict& v : s.programs) show_all(v.tests);
  for (SolutionVerdict& v : s.solutions) {
    show(v.name);
    if (!v.shown_by.empty()) show(v.shown_by);
    show_all(v.needed_by);
  }
  if (!s.time.slowest.empty()) {
    show(s.time.slowest);
    show(s.time.slowest_test);
  }
  show_all(s.time.not_clearly_slow);
  show_all(s.time.sensitive);
  for (Submission& sub : s.unsupported) show(sub.path);
  for (ProgramReport& p : s.package_programs) {
    show(p.program.path);
    for (Hole& h : p.holes) {
      if (!h.where.empty()) show(h.where);
    }
  }
  show_all(s.removed);
  for (GroupReport& g : s.groups) {
    show(g.group.name);
    if (!g.group.args_from.empty()) show(g.group.args_from);
    show_reach(g.reached);
  }
  show_reach(s.reached);
  for (std::vector<std::string>& names : s.identical) show_all(names);
  show_all(s.adds_nothing);
  return s;
}

std::string table_of(const Report& r, std::size_t width);

std::string names_line(const std::vector<std::string>& names, std::string_view between = " ") {
  std::string s;
  for (const std::string& name : names) s += (s.empty() ? "" : std::string(between)) + name;
  return s;
}

// Two lines: the bounds some test reaches (and the first that does), the
// bounds none does.
std::string reach_text(const std::vector<input::BoundReach>& reach, const std::string& indent) {
  std::string reached, never;
  for (const input::BoundReach& b : reach) {
    const std::string bound = b.label() + " " + std::to_string(b.value);
    if (b.reached_by) {
      reached += (reached.empty() ? "" : ", ") + bound + " by " + *b.reached_by;
    } else if (b.set) {
      never += (never.empty() ? "" : ", ") + bound;
    }
  }
  std::string s;
  if (!reached.empty()) s += indent + "reached: " + reached + "\n";
  if (!never.empty()) s += indent + "never reached: " + never + "\n";
  return s;
}

// The variants a package's groups kill, one column per group.
std::string kills_per_group(const Report& r, std::size_t width) {
  std::vector<std::vector<std::string>> rows{{"variant"}};
  std::vector<std::string> keys;
  for (const GroupReport& g : r.groups) {
    rows[0].push_back(g.group.name.empty() ? "(no group)" : g.group.name);
    keys.push_back("g" + std::to_string(keys.size() + 1));
  }
  rows[0].push_back("all");
  keys.emplace_back("all");
  for (const ProgramVerdict& v : r.programs) {
    if (v.role != Role::variant || v.verdict == Verdict::inseparable) continue;
    std::vector<std::string> row{std::string(v.name)};
    for (const GroupReport& g : r.groups) {
      row.push_back(std::find(g.kills.begin(), g.kills.end(), v.name) != g.kills.end() ? "x" : ".");
    }
    row.push_back(v.verdict == Verdict::killed ? "x" : ".");
    rows.push_back(std::move(row));
  }
  return "kills per group (x: killed by a test of the group):\n" + fitted_matrix(rows, keys, width);
}

std::string group_lines(const Report& r) {
  std::string s = "groups:\n";
  for (const GroupReport& g : r.groups) {
    std::vector<std::string> tests;
    for (std::size_t t : g.tests) tests.push_back(r.tests[t].files.name);
    s += "  " + (g.group.name.empty() ? std::string("(no group)") : g.group.name) + ": " +
         plural(static_cast<std::int64_t>(tests.size()), "test", "tests");
    if (g.kills.empty()) s += ", killing no variant";
    s += "\n";
    if (!g.group.args.empty()) {
      s += "    validator arguments " + shown_text(g.group.args, 300) + " (" + g.group.args_from + ")\n";
    }
    if (!g.group.narrowing.unknown.empty()) {
      s += "    not hopsuite bound options, not applied: " + shown_text(names_line(g.group.narrowing.unknown), 300) + "\n";
    }
    for (const std::string& e : g.group.narrowing.errors) s += "    FAULT in the validator arguments: " + shown_text(e, 300) + "\n";
    s += "    tests: " + names_line(tests) + "\n";
    s += reach_text(g.reached, "    ");
  }
  return s;
}

// A solution by its file name when no other solution has the same one;
// `raw` holds the names before they were shown.
std::string short_name(const Report& raw, const std::string& name) {
  const auto file = [](const std::string& path) { return path.substr(path.find_last_of('/') + 1); };
  const std::size_t same = static_cast<std::size_t>(std::count_if(
      raw.solutions.begin(), raw.solutions.end(), [&](const SolutionVerdict& v) { return file(v.name) == file(name); }));
  return shown_name(same == 1 ? file(name) : name);
}

// Every program's judge verdict on every test, when a time limit or the
// setter's solutions make them worth a table.
// The setter's own solutions come first: theirs to read before the fifteen.
std::string verdict_matrix(const Report& raw, const Report& r, std::size_t width) {
  const auto all = hop::solvers::all_programs();
  std::vector<std::vector<std::string>> rows{{"test"}};
  std::vector<std::string> keys;
  for (const SolutionVerdict& v : raw.solutions) {
    rows[0].push_back(short_name(raw, v.name));
    keys.push_back("s" + std::to_string(keys.size() + 1));
  }
  for (const Program& p : all) {
    rows[0].emplace_back(p.name);
    keys.push_back("p" + std::to_string(keys.size() + 1 - raw.solutions.size()));
  }
  for (const TestRecord& t : r.tests) {
    std::vector<std::string> row{t.files.name};
    const auto cell = [](const Run& run) {
      const std::string_view j = render::judged_name(run.judged);
      return (j.empty() ? std::string("-") : std::string(j)) + (run.retimed ? "*" : "");
    };
    for (std::size_t s = 0; s < raw.solutions.size(); ++s) {
      row.push_back(s < t.solution_runs.size() ? cell(t.solution_runs[s]) : "-");
    }
    for (std::size_t i = 0; i < all.size(); ++i) row.push_back(i < t.runs.size() ? cell(t.runs[i]) : "-");
    rows.push_back(std::move(row));
  }
  return "judge verdicts (* timed again alone):\n" + fitted_matrix(rows, keys, width);
}

std::string solution_sections(const Report& raw, const Report& r, std::size_t width) {
  std::string s;
  if (!r.solutions.empty() || r.time.seconds) s += verdict_matrix(raw, r, width) + "\n";
  if (!r.solutions.empty() || r.time.seconds) {
    for (const std::string& line : render::time_limit_lines(r.time)) s += line + "\n";
    s += "\n";
  }
  for (const Submission& sub : r.unsupported) {
    s += "not run: " + sub.path + " (" + shown_text(sub.why_not, 300) + ")\n";
  }
  if (!r.unsupported.empty()) s += "\n";
  return s;
}

// Bytes to paste into a test, quoted and escaped, no two blanks in a row
// (the second is written \040): the report's wrapping breaks a line at a
// blank and takes a run of them for one.
std::string shown_bytes(const std::string& bytes) {
  constexpr std::size_t kData = 1000;
  std::string s;
  for (const char c : escaped(bytes, kData)) {
    if (c == ' ' && !s.empty() && s.back() == ' ') {
      s += "\\040";
    } else {
      s += c;
    }
  }
  return s;
}

// A hole on one line, with what a setter needs to make a test of it: the
// input, or the output and the right answer, escaped whole.
std::string hole_line(const ProgramReport& p, const Hole& h) {
  const std::string what = shown_text(h.what, 300), where = render::hole_where_text(h);
  std::string s = "HOLE: " + render::hole_kind_text(h.kind);
  const std::string at = what.empty() ? where : where.empty() ? what : what + " (" + where + ")";
  if (!at.empty()) s += ": " + at;
  if (!h.rule.empty()) s += "; rule: " + shown_text(h.rule, 300);
  if (!h.message.empty()) s += "; message: " + shown_text(h.message, 300);
  const bool probe = h.kind == HoleKind::accepts_invalid_probe || h.kind == HoleKind::rejects_valid_probe;
  const bool output = h.kind == HoleKind::accepts_wrong_output || h.kind == HoleKind::rejects_right_output;
  // An empty probe or output is one too: it is shown, as "".
  if (probe || !h.input.empty()) s += "; input: " + shown_bytes(h.input);
  if (p.program.kind == package::ProgramKind::checker && (output || !h.output.empty() || !h.answer.empty())) {
    s += "; output: " + shown_bytes(h.output) + "; right answer: " + shown_bytes(h.answer);
  }
  return s;
}

// The package's own validators and checker: what each was given and how it
// answered, each hole under its program.
std::string package_program_sections(const Report& r) {
  if (r.package_programs.empty() && !r.checker_judges) return "";
  std::string s;
  for (const ProgramReport& p : r.package_programs) {
    const std::string not_run = p.not_run.empty() ? p.program.not_run.value_or("") : p.not_run;
    if (!not_run.empty()) {
      s += "not run: " + p.program.path + " (" + shown_text(not_run, 300) + ")\n";
    } else {
      std::string how = p.program.convention == package::Convention::testlib ? "testlib" : "";
      if (!p.built.empty()) how += (how.empty() ? "" : ", ") + std::string("built: ") + shown_text(p.built, 300);
      s += std::string(package::program_kind_name(p.program.kind)) + " " + p.program.path +
           (how.empty() ? "" : " (" + how + ")") + ": " + render::program_counts_text(p) + "\n";
    }
    for (const Hole& h : p.holes) s += "  " + hole_line(p, h) + "\n";
  }
  if (const std::string judges = render::checker_judges_text(r); !judges.empty()) s += judges + "\n";
  return s + "\n";
}

// The package's faults, the bounds reached, the kills per group and the
// notes on the tests, each block followed by a blank line.
std::string package_sections(const Report& r, std::size_t width) {
  std::string s;
  for (const std::string& e : r.package_errors) s += "package FAULT: " + shown_text(e, 300) + "\n";
  if (!r.package_errors.empty()) s += "\n";
  // Nothing to say when no test reaches a bound and only the data model's own are in force.
  if (const std::string reach = reach_text(r.reached, "  "); r.package->mode == Mode::folder && !reach.empty()) {
    s += "bounds reached by all tests" + std::string(r.groups.empty() ? "" : " (under the bounds outside the groups)") +
         ":\n" + reach + "\n";
  }
  if (!r.groups.empty()) s += kills_per_group(r, width) + "\n" + group_lines(r) + "\n";
  std::string notes;
  for (const std::vector<std::string>& same : r.identical) notes += "identical inputs: " + names_line(same, " = ") + "\n";
  if (!r.adds_nothing.empty()) {
    notes += "tests that kill no variant the tests before them leave alive: " + names_line(r.adds_nothing) + "\n";
  }
  return notes.empty() ? s : s + notes + "\n";
}

}  // namespace

std::string shown_answer(const std::string& out) {
  const std::string joined = joined_tokens(out);
  const bool plain = !joined.empty() && joined.size() <= 40 &&
                     std::all_of(joined.begin(), joined.end(), [](char c) { return c >= ' ' && c < 0x7f; });
  return plain ? joined : escaped(out, 40);
}

std::string table(const Report& report, std::size_t width) { return table_of(report, width); }

std::size_t report_width() {
  std::size_t width = 120;
  const char* columns = std::getenv("COLUMNS");
  winsize size{};
  if (columns && *columns && std::all_of(columns, columns + std::strlen(columns), [](char c) { return c >= '0' && c <= '9'; })) {
    width = std::strlen(columns) > 4 ? 160 : std::stoul(columns);
  } else if (::isatty(STDOUT_FILENO) == 1 && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    width = size.ws_col;
  }
  return std::clamp<std::size_t>(width, 40, 160);
}

namespace {

// Every line is made from the report with its names shown; `raw` keeps
// them as they are for the names made from others.
std::string table_of(const Report& raw, std::size_t width) {
  const Report r = with_shown_names(raw);
  const std::string layout = r.package->layout == Layout::flat ? "" : " (" + std::string(layout_name(r.package->layout)) + ")";
  const std::string groups =
      r.groups.empty() ? "" : " in " + plural(static_cast<std::int64_t>(r.groups.size()), "group", "groups");
  std::string s = (r.package->mode == Mode::listed ? "run of " + plural(static_cast<std::int64_t>(r.tests.size()), "input", "inputs")
                            : "audit of " + r.package->path + layout + ": " +
                                  plural(static_cast<std::int64_t>(r.tests.size()), "test", "tests") + groups) +
                  ", answers compared by " +
                  compare_name(r.settings.compare) + ", limits " + fixed(r.settings.limits.seconds, 1) + " s and " +
                  std::to_string(r.settings.limits.memory_mib) + " MiB per run\n";
  if (r.store_used) {
    s += plural(static_cast<std::int64_t>(r.runs_reused), "run", "runs") + " reused, " + std::to_string(r.runs_made) +
         " run\n";
  }
  if (!r.time.isolation.empty()) s += "setters' programs: " + r.time.isolation + "\n";
  s += "\n";
  std::vector<std::vector<std::string>> rows{{"program", "role", "verdict", "max time", "max memory"}};
  for (const ProgramVerdict& v : r.programs) {
    rows.push_back({std::string(v.name), role_name(v.role), verdict_text(v), seconds_fixed(v.max_seconds),
                    mib_or_dash(v.max_peak_mib)});
  }
  std::vector<std::vector<std::string>> own{{"solution", "verdict", "max time", "max memory"}};
  for (std::size_t i = 0; i < r.solutions.size() && i < raw.solutions.size(); ++i) {
    const SolutionVerdict& v = r.solutions[i];
    own.push_back({short_name(raw, raw.solutions[i].name), render::solution_text(r, i),
                   seconds_fixed(v.max_cpu_seconds) + " CPU", mib_or_dash(v.max_peak_mib)});
  }
  const std::string per_test = problems(raw, r);
  const std::string problems_text = per_test.empty() ? "problems per test: none\n" : "problems per test:\n" + per_test;
  if (r.solutions.empty()) {
    s += fitted_table(rows, width) + "\n" + solution_sections(raw, r, width) + package_program_sections(r) +
         package_sections(r, width) + problems_text;
  } else {
    // What the setter wrote leads: their solutions and the time limit, then
    // the package's faults and strength, then the fifteen.
    s += fitted_table(own, width) + "\n" + solution_sections(raw, r, width) + package_program_sections(r) +
         package_sections(r, width) + problems_text + "\n" + fitted_table(rows, width);
  }
  if (!r.package->ignored.empty()) {
    s += "ignored (not tests):";
    for (const std::string& f : r.package->ignored) {
      s += ' ';
      s += f;
    }
    s += "\n";
  }
  for (const Added& a : r.added) {
    s += "added by --fix: " + a.input + " and " + a.answer + (a.description.empty() ? "" : " (described in " + a.description + ")") +
         ", killing";
    for (const std::string& k : a.kills) s += " " + k;
    s += "\n";
    if (!a.test_line.empty()) {
      s += "  copy it into the package as " + a.name + " and add to problem.xml as test " + std::to_string(a.index) +
           ": " + shown_text(a.test_line, 300) + "\n";
    }
  }
  s += "\n" + outcome_line(r);
  for (const std::string& name : r.not_found) s += "--fix: no test within the bounds was found that kills " + name + "\n";
  for (const std::string& name : r.removed) s += "--fix: removed " + name + ", left by an interrupted run\n";
  // The notes on leftovers stay whole: one holds a command to be copied,
  // which a line break would cut in two.
  std::string notes;
  for (const std::string& line : r.leftover_notes) notes += line + "\n";
  return fitted_lines(s, width) + notes;
}

}  // namespace

std::string run_table(const Report& report, std::size_t width) {
  const Report r = with_shown_names(report);
  const auto all = hop::solvers::all_programs();
  std::string s;
  for (const TestRecord& t : r.tests) {
    s += heading(t) + "\n";
    std::vector<std::vector<std::string>> rows{{"program", "role", "answer", "line end", "outcome", "time", "memory", "verdict"}};
    for (std::size_t i = 0; i < t.runs.size() && i < all.size(); ++i) {
      const Run& run = t.runs[i];
      const bool ran = run.started;
      rows.push_back({std::string(all[i].name), role_name(all[i].role), answer_cell(run), line_end_cell(run),
                      outcome_cell(run), ran ? seconds_fixed(run.outcome.seconds) : "-",
                      ran ? mib_or_dash(run.outcome.peak_mib) : "-", shown_text(note_text(r, t, i), 300)});
    }
    s += fitted_table(rows, width) + "\n";
  }
  return fitted_lines(s, width) + table_of(report, width);
}

std::string csv(const Report& r) {
  const auto all = hop::solvers::all_programs();
  std::string s = "input,valid,program,role,answer,line_end,outcome,seconds,peak_mib,cell,note,verdict\n";
  for (const TestRecord& t : r.tests) {
    for (std::size_t i = 0; i < t.runs.size() && i < all.size() && i < r.programs.size(); ++i) {
      const Run& run = t.runs[i];
      const bool ran = run.started;
      s += csv_field(t.files.name) + "," + (t.valid() ? "yes" : "no") + "," + std::string(all[i].name) + "," +
           role_name(all[i].role) + "," + csv_field(ran && run.outcome.ok() ? answer_cell(run) : std::string()) +
           "," + line_end_cell(run) + "," + csv_field(outcome_cell(run)) + "," +
           (ran ? fixed(run.outcome.seconds, 3) : std::string()) + "," +
           (ran ? fixed(run.outcome.peak_mib, 1) : std::string()) + "," +
           std::string(render::cell_name(run.cell)) + "," + csv_field(note_text(r, t, i)) + "," +
           csv_field(std::string(render::verdict_name(r.programs[i].verdict))) + "\n";
    }
  }
  return s;
}

}  // namespace hopsuite::render
