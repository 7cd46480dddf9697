// Renders an audit or a run: tables for people, CSV and JSON for tools.
#include "hopsuite/render/report.hpp"

#include <cstdio>

#include "hopsuite/core/format.hpp"
#include "hopsuite/core/text.hpp"

namespace hopsuite::audit {

namespace {

std::string joined_tokens(const std::string& out) {
  std::string joined;
  for (std::string_view t : split_tokens(out)) {
    if (!joined.empty()) joined += ' ';
    joined += t;
  }
  return joined;
}

// Names from the folder as they are when printable, quoted and escaped when not.
std::string shown_name(const std::string& name) {
  const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 0x7f; });
  return plain && name.size() <= 200 ? name : escaped(name, 200);
}

// Messages as they are when printable, quoted and escaped when not.
std::string shown_text(const std::string& text, std::size_t limit) {
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c < 0x7f; });
  return plain && text.size() <= limit ? text : escaped(text, limit);
}

std::string outcome_text(const Outcome& o) {
  if (o.ok()) return "wrote " + shown_answer(o.out);
  std::string s(outcome_name(o.kind));
  if (!o.reason.empty()) s += " (" + shown_text(o.reason, 200) + ")";
  return s;
}

std::string answer_file_of(const TestRecord& t) {
  if (t.files.answer) return *t.files.answer;
  return t.files.input == t.files.name ? t.files.name + ".a" : t.files.name + ".ans";
}

std::string problems(const Report& r) {
  const auto all = hop::solvers::all_programs();
  std::string s;
  for (const TestRecord& t : r.tests) {
    std::vector<std::string> lines;
    if (!t.valid()) {
      lines.push_back(t.files.input + ": outside the data model, not counted for kills:");
      for (const std::string& p : t.problems) lines.push_back("  " + shown_text(p, 300));
    }
    const Outcome* ref = t.reference();
    switch (t.answer_status) {
      case AnswerStatus::right: break;
      case AnswerStatus::wrong:
        lines.push_back(*t.files.answer + ": WRONG answer: the file says " + shown_answer(*t.answer_bytes) +
                        ", the reference answer is " + shown_answer(ref->out));
        break;
      case AnswerStatus::missing:
        lines.push_back("no answer file (" + answer_file_of(t) + ")" +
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
                        (ref && i != 0 ? ", the reference answer is " + shown_answer(ref->out) : std::string()));
      } else if (run.cell == Cell::limits) {
        lines.push_back(std::string(all[i].name) + " could not answer within the limits: " +
                        outcome_text(run.outcome));
      }
    }
    if (lines.empty()) continue;
    s += "  " + shown_name(t.files.name) + ":\n";
    for (const std::string& l : lines) s += "    " + l + "\n";
  }
  return s;
}

std::string outcome_line(const Report& r) {
  std::vector<std::string> why;
  std::size_t invalid = 0, wrong = 0, missing = 0, unchecked = 0;
  for (const TestRecord& t : r.tests) {
    invalid += !t.valid();
    wrong += t.answer_status == AnswerStatus::wrong;
    missing += t.answer_status == AnswerStatus::missing;
    unchecked += t.answer_status == AnswerStatus::unchecked;
  }
  const auto count = [](std::size_t n, const char* one, const char* many) {
    return plural(static_cast<std::int64_t>(n), one, many);
  };
  const std::string tool = r.listed ? "run" : "audit";
  if (r.listed) invalid = 0;  // run reports them, but they fail only an audit
  if (r.tests.empty()) why.push_back("no tests");
  if (invalid) why.push_back(count(invalid, "invalid input", "invalid inputs"));
  if (wrong) why.push_back(count(wrong, "wrong answer file", "wrong answer files"));
  if (missing) why.push_back(count(missing, "missing answer file", "missing answer files"));
  if (unchecked) why.push_back(count(unchecked, "unchecked answer file", "unchecked answer files"));
  std::string disagree, survive;
  for (const ProgramVerdict& v : r.programs) {
    if (v.verdict == "disagrees") disagree += (disagree.empty() ? "" : ", ") + v.name;
    if (v.verdict == "survives") survive += (survive.empty() ? "" : ", ") + v.name;
  }
  if (!disagree.empty()) why.push_back("a reference solver disagrees (" + disagree + ")");
  if (!survive.empty()) why.push_back("separable variants survive (" + survive + ")");
  if (why.empty() && r.listed) return "run passed: every reference agrees, every separable variant killed\n";
  if (why.empty()) return "audit passed: every input valid, every answer file right, every reference agrees, "
                          "every separable variant killed\n";
  std::string s = tool + " FAILED: ";
  for (std::size_t i = 0; i < why.size(); ++i) s += (i ? "; " : "") + why[i];
  return s + "\n";
}

// An answer as the run table shows it: the bytes without the last line end
// when printable, quoted and escaped when not.
std::string answer_cell(const Run& run) {
  if (!run.not_run.empty() || !run.outcome.ok()) return "-";
  std::string_view out = run.outcome.out;
  if (!out.empty() && out.back() == '\n') out.remove_suffix(1);
  const bool plain = !out.empty() && std::all_of(out.begin(), out.end(), [](char c) { return c > ' ' && c < 0x7f; });
  return plain ? std::string(out) : escaped(run.outcome.out);
}

std::string line_end_cell(const Run& run) {
  if (!run.not_run.empty() || !run.outcome.ok()) return "-";
  return run.outcome.out.ends_with('\n') ? "yes" : "no";
}

std::string outcome_cell(const Run& run) {
  return run.not_run.empty() ? std::string(outcome_name(run.outcome.kind)) : "not run";
}

// The facts of one input, the heading of its section.
std::string heading(const TestRecord& t) {
  const std::string name = shown_name(t.files.name);
  if (!t.valid()) {
    std::string s = name + ": INVALID input, no reference answer";
    for (const std::string& p : t.problems) s += "\n  " + shown_text(p, 300);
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

}  // namespace

std::string shown_answer(const std::string& out) {
  const std::string joined = joined_tokens(out);
  const bool plain = !joined.empty() && joined.size() <= 40 &&
                     std::all_of(joined.begin(), joined.end(), [](char c) { return c >= ' ' && c < 0x7f; });
  return plain ? joined : escaped(out, 40);
}

std::string table(const Report& r) {
  std::string s = (r.listed ? "run of " + plural(static_cast<std::int64_t>(r.tests.size()), "input", "inputs")
                            : "audit of " + shown_name(r.folder) + ": " +
                                  plural(static_cast<std::int64_t>(r.tests.size()), "test", "tests")) +
                  ", answers compared by " +
                  compare_name(r.compare) + ", limits " + fixed(r.limits.seconds, 1) + " s and " +
                  std::to_string(r.limits.memory_mib) + " MiB per run\n\n";
  std::vector<std::vector<std::string>> rows{{"program", "role", "verdict", "max time", "max memory"}};
  for (const ProgramVerdict& v : r.programs) {
    rows.push_back({v.name, role_name(v.role), v.text, seconds_fixed(v.max_seconds), mib_or_dash(v.max_peak_mib)});
  }
  s += render_table(rows, "  ") + "\n";
  const std::string per_test = problems(r);
  s += per_test.empty() ? "problems per test: none\n" : "problems per test:\n" + per_test;
  if (!r.ignored.empty()) {
    s += "ignored (not tests):";
    for (const std::string& f : r.ignored) {
      s += ' ';
      s += shown_name(f);
    }
    s += "\n";
  }
  for (const Added& a : r.added) {
    s += "added by --fix: " + a.input + " and " + a.answer + ", killing";
    for (const std::string& k : a.kills) s += " " + k;
    s += "\n";
  }
  return s + "\n" + outcome_line(r);
}

nlohmann::json to_json(const Report& r) {
  using nlohmann::json;
  const auto all = hop::solvers::all_programs();
  json doc;
  doc["tool"] = r.listed ? "hopsuite run" : "hopsuite audit";
  doc["folder"] = r.folder;
  doc["compare"] = r.compare == Compare::exact ? "exact" : "tokens";
  doc["limits"] = {{"seconds", r.limits.seconds}, {"memory_mib", r.limits.memory_mib}};
  doc["exit_status"] = r.exit_status;
  doc["ignored"] = r.ignored;
  doc["added"] = json::array();
  for (const Added& a : r.added) doc["added"].push_back({{"input", a.input}, {"answer", a.answer}, {"kills", a.kills}});
  doc["tests"] = json::array();
  for (const TestRecord& t : r.tests) {
    json jt;
    jt["name"] = t.files.name;
    jt["input"] = t.files.input;
    jt["answer_file"] = t.files.answer ? json(*t.files.answer) : json(nullptr);
    jt["n"] = t.n ? json(*t.n) : json(nullptr);
    jt["m"] = t.m ? json(*t.m) : json(nullptr);
    jt["k"] = t.k ? json(*t.k) : json(nullptr);
    jt["valid"] = t.valid();
    jt["problems"] = t.problems;
    jt["unit_weights"] = t.unit_weights;
    const Outcome* ref = t.reference();
    if (ref) {
      jt["reference"] = joined_tokens(ref->out);
    } else {
      jt["reference"] = nullptr;
    }
    jt["answer_status"] = std::string(answer_status_name(t.answer_status));
    jt["runs"] = json::array();
    for (std::size_t i = 0; i < t.runs.size() && i < all.size(); ++i) {
      const Run& run = t.runs[i];
      json jr;
      jr["program"] = std::string(all[i].name);
      if (!run.not_run.empty()) {
        jr["outcome"] = "not run";
        jr["answer"] = nullptr;
        jr["reason"] = run.not_run;
      } else {
        jr["outcome"] = std::string(outcome_name(run.outcome.kind));
        jr["answer"] = run.outcome.ok() ? json(run.outcome.out) : json(nullptr);
        jr["reason"] = run.outcome.reason;
      }
      jr["seconds"] = run.outcome.seconds;
      jr["peak_mib"] = run.outcome.peak_mib;
      jr["cell"] = std::string(cell_name(run.cell));
      jr["note"] = run.note;
      jt["runs"].push_back(std::move(jr));
    }
    doc["tests"].push_back(std::move(jt));
  }
  doc["programs"] = json::array();
  for (const ProgramVerdict& v : r.programs) {
    doc["programs"].push_back({{"name", v.name},
                               {"role", role_name(v.role)},
                               {"verdict", v.verdict},
                               {"text", v.text},
                               {"tests", v.tests},
                               {"max_seconds", v.max_seconds},
                               {"max_peak_mib", v.max_peak_mib}});
  }
  return doc;
}

}  // namespace hopsuite::audit

namespace hopsuite::audit {

std::string run_table(const Report& r) {
  const auto all = hop::solvers::all_programs();
  std::string s;
  for (const TestRecord& t : r.tests) {
    s += heading(t) + "\n";
    std::vector<std::vector<std::string>> rows{{"program", "role", "answer", "line end", "outcome", "time", "memory", "verdict"}};
    for (std::size_t i = 0; i < t.runs.size() && i < all.size(); ++i) {
      const Run& run = t.runs[i];
      const bool ran = run.not_run.empty();
      rows.push_back({std::string(all[i].name), role_name(all[i].role), answer_cell(run), line_end_cell(run),
                      outcome_cell(run), ran ? seconds_fixed(run.outcome.seconds) : "-",
                      ran ? mib_or_dash(run.outcome.peak_mib) : "-", shown_text(run.note, 300)});
    }
    s += render_table(rows, "  ") + "\n";
  }
  return s + table(r);
}

std::string csv(const Report& r) {
  const auto all = hop::solvers::all_programs();
  std::string s = "input,valid,program,role,answer,line_end,outcome,seconds,peak_mib,cell,note,verdict\n";
  for (const TestRecord& t : r.tests) {
    for (std::size_t i = 0; i < t.runs.size() && i < all.size() && i < r.programs.size(); ++i) {
      const Run& run = t.runs[i];
      const bool ran = run.not_run.empty();
      s += csv_field(t.files.name) + "," + (t.valid() ? "yes" : "no") + "," + std::string(all[i].name) + "," +
           role_name(all[i].role) + "," + csv_field(ran && run.outcome.ok() ? answer_cell(run) : std::string()) +
           "," + line_end_cell(run) + "," + csv_field(outcome_cell(run)) + "," +
           (ran ? fixed(run.outcome.seconds, 3) : std::string()) + "," +
           (ran ? fixed(run.outcome.peak_mib, 1) : std::string()) + "," + std::string(cell_name(run.cell)) + "," +
           csv_field(run.note) + "," + csv_field(r.programs[i].verdict) + "\n";
    }
  }
  return s;
}

}  // namespace hopsuite::audit
