// hopsuite run: all fifteen executables on each input, side by side, each
// answer held against the reference answer of hopheap.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <vector>

#include "hopsuite/commands.hpp"
#include "hopsuite/options.hpp"
#include "hopsuite/suite.hpp"
#include "hopsuite/text.hpp"
#include "hopsuite/validate.hpp"

namespace hopsuite {

namespace {

// Feeds every input to each executable and turns the outcomes into one report with an exit status.
// The callback in add_run first makes sure that the executables exist, then run_input checks a
// file, runs the programs on it and keeps hopheap's answer, and judge gives each run a verdict and
// a note. The verdict drives the summary, the disagreement list and the exit status, while the
// note is only printed. Running must be complete before judging, and judging before as_table,
// as_csv or as_json, which just read the finished InputRun records.
struct RunOptions {
  std::vector<std::string> files;
  std::string bin;
  std::string format = "table";
  // run_limits bounds a single process in run_supervised, while limits holds the largest n for the
  // solvers that are costly on big inputs; worth_running and exemption consult the latter.
  Limits run_limits;
  ReferenceLimits limits;
};

enum class Verdict {
  none,         // no reference answer to hold it against
  reference,    // hopheap itself
  agrees,       // reference solver held to the input, same bytes
  exempt,       // reference solver not held to (or not run on) the input
  limits,       // reference solver that could not answer within the limits
  disagrees,    // reference solver held to the input, other bytes or a failure
  same,         // variant, same bytes
  same_value,   // variant, same tokens, other bytes
  differs,      // variant, other tokens
  failed,       // variant, did not answer
};

// Filled in two steps: run_input sets program and either skipped or outcome, then judge sets
// verdict and note. When skipped is true no process ran, so outcome holds nothing measured and
// skipped has to be tested first.
struct ProgramRun {
  const Program* program = nullptr;
  bool skipped = false;
  Outcome outcome;
  Verdict verdict = Verdict::none;
  std::string note;  // the agreement column
};

// One of three states: unreadable (read_error set, runs empty), readable but invalid (programs
// ran, nothing is compared), or valid. reference has meaning only while has_reference is true,
// which needs a valid input and an answer from hopheap.
struct InputRun {
  std::string path;
  std::string read_error;  // set when the file could not be read
  Checked checked;
  InputFacts facts;
  bool has_reference = false;
  Outcome reference;
  std::vector<ProgramRun> runs;

  bool valid() const { return read_error.empty() && checked.valid(); }
  // Variants can't trigger this, because judge gives Verdict::disagrees to reference solvers
  // alone.
  bool disagreement() const {
    return std::any_of(runs.begin(), runs.end(),
                       [](const ProgramRun& r) { return r.verdict == Verdict::disagrees; });
  }
};

// Drops one final line end and prints the rest bare if it is all visible ASCII, so "12\n" shows as
// 12. Anything else, such as "1 2\n", "12\n\n" or no output, is shown escaped from the full
// output, so that stray bytes stay visible and can't upset the table.
std::string answer_text(const ProgramRun& r) {
  if (!r.outcome.ok()) return "-";
  std::string_view out = r.outcome.out;
  if (!out.empty() && out.back() == '\n') out.remove_suffix(1);
  const bool plain = !out.empty() && std::all_of(out.begin(), out.end(), [](char c) {
    return c > ' ' && c < 0x7f;
  });
  return plain ? std::string(out) : escaped(r.outcome.out);
}

// as_json compares this result with "yes" to produce its boolean, so the wording here and there
// must change together.
std::string line_end_text(const ProgramRun& r) {
  if (!r.outcome.ok()) return "-";
  return !r.outcome.out.empty() && r.outcome.out.back() == '\n' ? "yes" : "no";
}

std::string outcome_text(const ProgramRun& r) {
  if (r.skipped) return "skipped";
  return std::string(outcome_name(r.outcome.kind));
}

// Ran out of time or memory: not an answer, and not a fault either.
bool out_of_limits(const Outcome& o) {
  return o.kind == OutcomeKind::timeout || o.kind == OutcomeKind::memory_limit;
}

// Why a run gave no answer, in plain words.
std::string no_answer(const Outcome& o) {
  if (o.kind == OutcomeKind::failure) return "failed: " + o.reason;
  if (out_of_limits(o)) return "could not answer within the limits (" + o.reason + ")";
  return std::string(outcome_name(o.kind)) + ": " + o.reason;
}

// The order of the tests matters: each early return settles a case that the later ones would
// misjudge. in.reference must already be final, so this runs after all the programs have finished.
void judge(const InputRun& in, ProgramRun& r, const ReferenceLimits& limits) {
  const std::string_view name = r.program->name;
  const bool is_reference = r.program->role == Role::reference;
  // The verdict stays none on an invalid input, so a crash or odd answer there counts neither as a
  // disagreement nor in the summary.
  if (!in.valid()) {
    r.note = r.outcome.ok() || r.skipped ? "-" : no_answer(r.outcome);
    return;
  }
  // Comes before the hopheap and exemption tests so that a timeout or memory stop of any reference
  // solver, hopheap included, is not taken for a disagreement and does not make the exit status 1.
  // Variants don't get this leniency and end up as failed below.
  if (is_reference && !r.skipped && out_of_limits(r.outcome)) {
    r.verdict = Verdict::limits;
    r.note = no_answer(r.outcome);
    return;
  }
  // hopheap has nothing to be compared with, so answering is enough. A failure other than a limit
  // counts as a disagreement, which brings it to the top of the report.
  if (name == kReference) {
    if (r.outcome.ok()) {
      r.verdict = Verdict::reference;
      r.note = "reference";
    } else {
      r.verdict = Verdict::disagrees;
      r.note = "REFERENCE FAILED: " + no_answer(r.outcome);
    }
    return;
  }
  if (is_reference) {
    // An empty string means that the solver is held to this input; otherwise the text is the
    // reason shown. An exempt solver may still have run, and a failure is then added to the note
    // without changing the verdict. A solver that worth_running refused has to be exempt here too,
    // or its unfilled outcome would go on to the comparison.
    const std::string why = exemption(name, in.facts, limits);
    if (!why.empty()) {
      r.verdict = Verdict::exempt;
      r.note = why;
      if (!r.outcome.ok() && !r.skipped) r.note += "; " + no_answer(r.outcome);
      return;
    }
  }
  // Tested before the missing reference, so a variant's failure is reported even when hopheap gave
  // no answer.
  if (!r.outcome.ok() && !is_reference) {
    r.verdict = Verdict::failed;
    r.note = no_answer(r.outcome);
    return;
  }
  if (!in.has_reference) {
    r.note = "no reference answer";
    return;
  }
  if (is_reference) {
    // expected_of turns hopheap's answer into what this solver should print, since an existence
    // solver writes 1 where hopheap may write 7. The comparison is byte for byte, so a missing
    // line end alone is a disagreement for a reference solver.
    if (same(expected_of(name, in.reference), r.outcome, Compare::exact)) {
      r.verdict = Verdict::agrees;
      r.note = answers_existence(name) ? "agrees (1: a walk exists)" : "agrees";
      if (answers_existence(name) && r.outcome.out == "-1\n") r.note = "agrees (-1: no walk)";
    } else {
      r.verdict = Verdict::disagrees;
      r.note = r.outcome.ok() ? "DISAGREES" : "DISAGREES: " + no_answer(r.outcome);
    }
    return;
  }
  // Exact is tried before tokens, because equal bytes would also pass the looser test and be
  // reported as merely the same value.
  if (same(in.reference, r.outcome, Compare::exact)) {
    r.verdict = Verdict::same;
    r.note = "same";
  } else if (same(in.reference, r.outcome, Compare::tokens)) {
    r.verdict = Verdict::same_value;
    // With a reference of "7\n", an output of "7" gives "same value, no line end", while "7 \n"
    // gives "same value, other whitespace".
    r.note = r.outcome.out + "\n" == in.reference.out ? "same value, no line end"
                                                      : "same value, other whitespace";
  } else {
    r.verdict = Verdict::differs;
    r.note = "differs";
  }
}

// A file that can't be read becomes a record with read_error set instead of ending the command, so
// the remaining files are still run.
InputRun run_input(const std::string& path, const RunOptions& o, const std::string& bin) {
  InputRun in;
  in.path = path;
  std::string input;
  try {
    input = read_input(path);
  } catch (const Trouble& t) {
    in.read_error = t.what();
    return in;
  }
  in.checked = check_input(input, {}, 3);
  // n and k are taken over even from an input that fails the check, as far as they were found,
  // because the programs run on invalid inputs too and worth_running needs the sizes.
  if (in.checked.n) in.facts.n = *in.checked.n;
  if (in.checked.k) in.facts.k = *in.checked.k;
  in.facts.unit_weights = in.checked.problem && unit_weights(*in.checked.problem);
  for (const Program& p : hop::solvers::all_programs()) {
    ProgramRun r;
    // Points into all_programs() rather than copying. summary later matches runs by this address,
    // so the list must hand out the same long-lived objects on each call.
    r.program = &p;
    if (!worth_running(p.name, in.facts, o.limits)) {
      r.skipped = true;
    } else {
      r.outcome = run_supervised(executable_path(bin, p.name), p.name, input, o.run_limits);
    }
    // An answer of hopheap to an invalid input is left out here, so it can't become a reference.
    if (p.name == kReference && in.valid() && r.outcome.ok()) {
      in.has_reference = true;
      in.reference = r.outcome;
    }
    in.runs.push_back(std::move(r));
  }
  // A separate pass, so that verdicts don't depend on hopheap having run before the programs it is
  // compared with.
  for (ProgramRun& r : in.runs) judge(in, r, o.limits);
  return in;
}

std::string describe_input(const InputRun& in) {
  const std::string name = display_name(in.path);
  if (!in.read_error.empty()) return name + ": " + in.read_error;
  if (!in.valid()) {
    std::string s = name + ": INVALID input, no reference answer (" +
                    plural(static_cast<std::int64_t>(in.checked.total), "problem", "problems") + ")";
    for (const Violation& v : in.checked.violations) {
      s += "\n  " + std::to_string(v.at.line) + ":" + std::to_string(v.at.column) + ": " + v.message;
    }
    // total can exceed the number of stored violations, so the reader is told that the list is cut
    // short.
    if (in.checked.total > in.checked.violations.size()) s += "\n  ... (hopsuite check lists them all)";
    return s;
  }
  // The optionals are read without a test; this relies on a valid check having set n, m and k.
  std::string s = name + ": valid, n = " + std::to_string(*in.checked.n) + ", m = " +
                  std::to_string(*in.checked.m) + ", k = " + std::to_string(*in.checked.k);
  if (in.has_reference) {
    std::string_view a = in.reference.out;
    if (!a.empty() && a.back() == '\n') a.remove_suffix(1);
    s += "; reference answer " + std::string(a) + " (hopheap)";
  } else {
    // Takes the first run as hopheap's, so all_programs() must list hopheap first for the reason
    // given here to be right.
    const Outcome& ref = in.runs.front().outcome;
    s += out_of_limits(ref) ? "; no reference answer (hopheap could not answer within the limits)"
                            : "; no reference answer (hopheap did not answer)";
  }
  return s;
}

// Returns an empty string when nothing disagrees, which as_table uses to leave out its warning
// block.
std::string disagreement_lines(const std::vector<InputRun>& inputs) {
  std::string s;
  for (const InputRun& in : inputs) {
    for (const ProgramRun& r : in.runs) {
      if (r.verdict != Verdict::disagrees) continue;
      s += "!!   " + display_name(in.path) + ": " + std::string(r.program->name);
      if (!r.outcome.ok()) {
        s += " gave no answer (" + no_answer(r.outcome) + ")";
      } else {
        s += " wrote " + escaped(r.outcome.out);
      }
      // Left out for hopheap itself and when it gave no answer, as there is then nothing to quote.
      if (in.has_reference && r.program->name != kReference) {
        s += " where hopheap wrote " + escaped(in.reference.out);
        if (answers_existence(r.program->name)) {
          s += " (so it must write " + escaped(expected_of(r.program->name, in.reference).out) + ")";
        }
      }
      s += "\n";
    }
  }
  return s;
}

// Per program over all valid inputs: how an exact and a token check judge it.
std::string summary(const std::vector<InputRun>& inputs) {
  std::int64_t valid = 0;
  // Only inputs with a reference answer count. One on which hopheap failed is missing from the
  // totals, though that failure still shows among the disagreements.
  for (const InputRun& in : inputs) valid += in.valid() && in.has_reference;
  std::vector<std::vector<std::string>> rows{{"program", "role", "exact check", "token check"}};
  for (const Program& p : hop::solvers::all_programs()) {
    std::int64_t bytes = 0, tokens = 0, held = 0, agree = 0, beyond = 0;
    for (const InputRun& in : inputs) {
      if (!in.valid() || !in.has_reference) continue;
      for (const ProgramRun& r : in.runs) {
        if (r.program != &p) continue;
        // A kill by the exact check includes every kill by the token check plus same_value, so the
        // second number can't exceed the first. A variant that gave no answer is killed under
        // both.
        bytes += r.verdict == Verdict::same_value || r.verdict == Verdict::differs ||
                 r.verdict == Verdict::failed;
        tokens += r.verdict == Verdict::differs || r.verdict == Verdict::failed;
        held += r.verdict == Verdict::agrees || r.verdict == Verdict::disagrees ||
                r.verdict == Verdict::reference;
        agree += r.verdict == Verdict::agrees || r.verdict == Verdict::reference;
        beyond += r.verdict == Verdict::limits;
      }
    }
    const std::string of = " of " + std::to_string(valid);
    // With 5 valid inputs, 3 held and agreed and 1 beyond the limits, the row reads "agrees on 3
    // of 5 (could not answer within the limits on 1; not held on 1)". The last number is 5 - 3 -
    // 1, and substr(2) cuts the leading "; " of the joined parts.
    if (p.role == Role::reference) {
      const std::string v = held == agree ? "agrees on " + std::to_string(agree) + of
                                          : "DISAGREES on " + std::to_string(held - agree) + of;
      std::string not_held;
      if (beyond > 0) not_held += "; could not answer within the limits on " + std::to_string(beyond);
      if (held + beyond < valid) not_held += "; not held on " + std::to_string(valid - held - beyond);
      if (!not_held.empty()) not_held = " (" + not_held.substr(2) + ")";
      rows.push_back({std::string(p.name), "reference", v + not_held, ""});
    } else {
      rows.push_back({std::string(p.name), "variant",
                      bytes ? "killed on " + std::to_string(bytes) + of : "survives",
                      tokens ? "killed on " + std::to_string(tokens) + of : "survives"});
    }
  }
  return "summary over " + plural(valid, "valid input", "valid inputs") + ":\n" + render_table(rows, "  ");
}

std::string as_table(const std::vector<InputRun>& inputs) {
  std::string s;
  const std::string bad = disagreement_lines(inputs);
  if (!bad.empty()) {
    s += "!! REFERENCE SOLVERS DISAGREE: a fault in a reference solver, never a kill\n" + bad + "\n";
  }
  for (const InputRun& in : inputs) {
    s += describe_input(in) + "\n";
    if (!in.read_error.empty()) {
      s += "\n";
      continue;
    }
    std::vector<std::vector<std::string>> rows{
        {"program", "role", "answer", "line end", "outcome", "agreement"}};
    for (const ProgramRun& r : in.runs) {
      rows.push_back({std::string(r.program->name), role_name(r.program->role), answer_text(r),
                      line_end_text(r), outcome_text(r), r.note});
    }
    s += render_table(rows, "  ") + "\n";
  }
  // With a single input the table already says everything, so the totals are left out.
  if (inputs.size() > 1) s += summary(inputs);
  return s;
}

// Inputs with a disagreement first, otherwise in the order given.
std::vector<const InputRun*> disagreements_first(const std::vector<InputRun>& inputs) {
  // The pointers refer to the caller's vector, which must stay alive and unchanged while the order
  // is in use.
  std::vector<const InputRun*> order;
  for (const InputRun& in : inputs) order.push_back(&in);
  std::stable_partition(order.begin(), order.end(), [](const InputRun* in) { return in->disagreement(); });
  return order;
}

std::string as_csv(const std::vector<InputRun>& inputs) {
  std::string s = "file,valid,program,role,answer,line_end,outcome,agreement\n";
  for (const InputRun* in : disagreements_first(inputs)) {
    if (!in->read_error.empty()) {
      // The empty fields keep the eight columns of the header, so the read error lands under
      // agreement.
      s += csv_field(display_name(in->path)) + ",unreadable,,,,,," + csv_field(in->read_error) + "\n";
      continue;
    }
    for (const ProgramRun& r : in->runs) {
      s += csv_field(display_name(in->path)) + "," + (in->valid() ? "yes" : "no") + "," +
           std::string(r.program->name) + "," + role_name(r.program->role) + "," +
           csv_field(r.outcome.ok() ? answer_text(r) : std::string()) + "," +
           line_end_text(r) + "," + csv_field(outcome_text(r)) + "," + csv_field(r.note) + "\n";
    }
  }
  return s;
}

// Disagreements get their own list at the top, and the same runs appear again under their input.
// Both lists use first to place commas and to close an empty list as [] on one line.
std::string as_json(const std::vector<InputRun>& inputs) {
  std::string s = "{\n  \"disagreements\": [";
  bool first = true;
  for (const InputRun& in : inputs) {
    for (const ProgramRun& r : in.runs) {
      if (r.verdict != Verdict::disagrees) continue;
      s += first ? "\n" : ",\n";
      first = false;
      s += "    {\"file\": " + json_string(display_name(in.path)) + ", \"program\": " +
           json_string(r.program->name) + ", \"ok\": " + (r.outcome.ok() ? "true" : "false") +
           ", \"outcome\": " + json_string(outcome_name(r.outcome.kind)) +
           ", \"output\": " + json_string(r.outcome.ok() ? r.outcome.out : std::string()) + ", \"reason\": " +
           json_string(r.outcome.reason) + ", \"reference\": " +
           (in.has_reference ? json_string(in.reference.out) : "null") + "}";
    }
  }
  s += first ? "],\n" : "\n  ],\n";
  s += "  \"inputs\": [";
  first = true;
  for (const InputRun* in : disagreements_first(inputs)) {
    s += first ? "\n" : ",\n";
    first = false;
    s += "    {\"file\": " + json_string(display_name(in->path));
    if (!in->read_error.empty()) {
      s += ", \"error\": " + json_string(in->read_error) + "}";
      continue;
    }
    s += ", \"valid\": " + std::string(in->valid() ? "true" : "false");
    s += ", \"problems\": [";
    for (std::size_t i = 0; i < in->checked.violations.size(); ++i) {
      const Violation& v = in->checked.violations[i];
      s += (i ? ", " : "") + std::string("{\"line\": ") + std::to_string(v.at.line) +
           ", \"column\": " + std::to_string(v.at.column) + ", \"message\": " +
           json_string(v.message) + "}";
    }
    s += "], \"reference\": " + (in->has_reference ? json_string(in->reference.out) : "null");
    s += ", \"results\": [";
    for (std::size_t i = 0; i < in->runs.size(); ++i) {
      const ProgramRun& r = in->runs[i];
      // The std::string wrapper is needed because two plain character literals can't be joined
      // with +.
      s += std::string(i ? "," : "") + "\n      {\"program\": " + json_string(r.program->name) +
           ", \"role\": " + json_string(role_name(r.program->role)) +
           ", \"ran\": " + (r.skipped ? "false" : "true") +
           ", \"ok\": " + (r.outcome.ok() ? "true" : "false") +
           ", \"output\": " + json_string(r.outcome.ok() ? r.outcome.out : std::string()) +
           ", \"answer\": " + (r.outcome.ok() ? json_string(answer_text(r)) : "null") +
           ", \"line_end\": " + (r.outcome.ok() ? (line_end_text(r) == "yes" ? "true" : "false") : "null") +
           ", \"outcome\": " + json_string(outcome_text(r)) +
           ", \"reason\": " + json_string(r.outcome.ok() || r.skipped ? std::string() : r.outcome.reason) +
           ", \"seconds\": " + std::to_string(r.outcome.seconds) +
           ", \"peak_mib\": " + std::to_string(r.outcome.peak_mib) +
           ", \"agreement\": " + json_string(r.note) + "}";
    }
    s += "\n    ]}";
  }
  s += first ? "]\n}\n" : "\n  ]\n}\n";
  return s;
}

}  // namespace

void add_run(CLI::App& app, int& status) {
  // Shared ownership, because the options are bound to these fields and parsing happens after
  // add_run has returned; the copy held by the callback keeps them alive until then.
  auto o = std::make_shared<RunOptions>();
  CLI::App* cmd = app.add_subcommand("run", "run all fifteen programs on each input and compare");
  cmd->footer(wrap(
      "Run all fifteen programs (the executables next to hopsuite, or in --bin) on each input "
      "and print one table per input: program, answer, line end, exit status and agreement "
      "with the reference answer (hopheap's, on inputs that check accepts). The reference "
      "solvers must agree with it: hopsweep always, subsettable up to --subset-limit "
      "vertices, lexorders up to --order-limit, depthcheck when every weight is 1 (its 1 "
      "stands for any answer of hopheap but -1, as with k = 0 where hopheap writes 0). A "
      "disagreement among them is shown first and makes the exit status 1; a missing program "
      "or an unreadable input makes it 2."));
  cmd->add_option("files", o->files, "input files (- for standard input)")->required();
  cmd->add_option("--bin", o->bin, "folder of the fifteen executables (default: hopsuite's own)");
  cmd->add_option("--format", o->format, "table, csv or json")
      ->capture_default_str()
      ->check(CLI::IsMember({"table", "csv", "json"}));
  add_timeout_option(cmd, o->run_limits.seconds, "seconds each program may run");
  add_memory_option(cmd, o->run_limits.memory_mib);
  cmd->add_option("--subset-limit", o->limits.subset_max_n, "largest n on which subsettable runs")
      ->capture_default_str()
      ->transform(whole_number(1, 30));
  cmd->add_option("--order-limit", o->limits.order_max_n, "largest n on which lexorders runs")
      ->capture_default_str()
      ->transform(whole_number(1, 13));
  // status is captured by reference, so the caller's variable must outlive the parse.
  cmd->callback([o, &status] {
    const std::string bin = bin_folder(o->bin);
    std::string missing;
    for (const Program& p : hop::solvers::all_programs()) {
      // Gathers all the missing names before anything runs, so one message lists them together and
      // no time is spent on a partial set.
      if (!is_executable_file(executable_path(bin, p.name))) missing += (missing.empty() ? "" : ", ") + std::string(p.name);
    }
    if (!missing.empty()) {
      throw Trouble("run: not found in " + bin + ": " + missing +
                    " (build them, or name their folder with --bin)");
    }
    std::vector<InputRun> inputs;
    // Inputs run one after another and the report is written once all are done, since the
    // disagreements shown first may come from the last file.
    for (const std::string& f : o->files) inputs.push_back(run_input(f, *o, bin));
    if (o->format == "csv") {
      emit(as_csv(inputs));
    } else if (o->format == "json") {
      emit(as_json(inputs));
    } else {
      emit(as_table(inputs));
    }
    bool unreadable = false, disagreement = false;
    for (const InputRun& in : inputs) {
      if (!in.read_error.empty()) {
        unreadable = true;
        note("hopsuite: run: " + in.read_error + "\n");
      }
      disagreement |= in.disagreement();
    }
    // A disagreement outranks an unreadable file: with both, the status is 1, and the read error
    // is still noted on standard error.
    if (disagreement) {
      note("hopsuite: run: REFERENCE SOLVERS DISAGREE; see the top of the report\n");
      status = kNegative;
    } else {
      status = unreadable ? kTrouble : kDone;
    }
  });
}

}  // namespace hopsuite
