// The JSON document of an audit or a run (audit --json, run --format json).
#include "hopsuite/render/report.hpp"

#include "hopsuite/core/text.hpp"
#include "hopsuite/render/words.hpp"

namespace hopsuite::render {

using package::Added;
using audit::Fault;
using audit::GroupReport;
using audit::Hole;
using audit::Judged;
using package::Mode;
using audit::ProgramReport;
using audit::ProgramVerdict;
using audit::Report;
using audit::Run;
using audit::SolutionVerdict;
using package::Submission;
using audit::TestRecord;
using audit::TimeLimit;
using package::layout_name;


namespace {

using nlohmann::json;

// A name in the document: as it is when it is UTF-8, else its escaped form,
// which still tells the file apart (JSON would turn the bytes into U+FFFD).
std::string json_name(const std::string& name) { return valid_utf8(name) ? name : escaped(name, name.size()); }

// The list is taken by value and rewritten in place, so the caller's names stay as they were.
// Order and length are kept, and an empty list gives an empty array.
std::vector<std::string> names_in_json(std::vector<std::string> names) {
  for (std::string& name : names) name = json_name(name);
  return names;
}


// Null stands for an optional without a value. One holding 0 is written as the number 0, so a
// reader can tell "zero" from "not known".
template <class T>
json or_null(const std::optional<T>& v) {
  return v ? json(*v) : json(nullptr);
}

// Judged::none means no verdict and becomes null, so a reader never meets an empty or made-up
// verdict name.
json judged_json(Judged j) { return j == Judged::none ? json(nullptr) : json(std::string(render::judged_name(j))); }

// What every run has, a program's or a solution's: the outcome and its verdict.
void outcome_fields(json& jr, const Run& run, const std::string& not_run_reason) {
  // Both branches set the same three keys, so each run object has the same shape whether or not
  // the program was started. A run that was not started has no reason of its own, and the caller's
  // text is used.
  if (!run.started) {
    jr["outcome"] = "not run";
    jr["answer"] = nullptr;
    jr["reason"] = not_run_reason;
  } else {
    jr["outcome"] = std::string(outcome_name(run.outcome.kind));
    // The output is written as the program gave it, line end included, so "7\n" and "7" stay
    // distinct here. When the outcome is not ok, the answer is null even if the program had
    // written something.
    jr["answer"] = run.outcome.ok() ? json(run.outcome.out) : json(nullptr);
    jr["reason"] = run.outcome.reason;
  }
  // These fields are written for a run that was not started too. Its times and memory are then
  // just what the outcome holds, so read "outcome" before using them as measurements.
  jr["seconds"] = run.outcome.seconds;
  jr["cpu_seconds"] = run.outcome.cpu_seconds;
  jr["retimed"] = run.retimed;
  jr["reused"] = run.reused;
  jr["peak_mib"] = run.outcome.peak_mib;
  jr["verdict"] = judged_json(run.judged);
}

// The index i picks both the run and the program, so t.runs must be in the order of
// all_programs(), and i must be below the size of both. The loop in test_json keeps to that bound.
json run_json(const Report& r, const TestRecord& t, std::size_t i) {
  const Run& run = t.runs[i];
  json jr;
  jr["program"] = std::string(hop::solvers::all_programs()[i].name);
  // For a run that was not started, the note also serves as the reason, so "reason" and "note"
  // then hold the same text.
  outcome_fields(jr, run, note_text(r, t, i));
  jr["cell"] = std::string(render::cell_name(run.cell));
  jr["fault"] = run.fault == Fault::none ? json(nullptr) : json(std::string(render::fault_name(run.fault)));
  jr["note"] = note_text(r, t, i);
  return jr;
}

// A setter's solution on one test: no cell, fault or note, which speak of
// the reference and the variants.
json solution_run_json(const Report& r, const TestRecord& t, std::size_t s) {
  json jr;
  const Run& run = t.solution_runs[s];
  // Solution runs pair with r.solutions by index. A run past the end of that list gets a null name
  // instead of a read out of bounds.
  jr["solution"] = s < r.solutions.size() ? json(json_name(r.solutions[s].name)) : json(nullptr);
  outcome_fields(jr, run, "not run");
  // What the package's checker said of its answer; null when it did not judge it.
  jr["checker"] = run.checker ? json{{"verdict", judged_json(run.checker->judged)},
                                     {"message", json_name(run.checker->message)}}
                              : json(nullptr);
  return jr;
}

json test_json(const Report& r, const TestRecord& t) {
  json jt;
  jt["name"] = json_name(t.files.name);
  jt["input"] = json_name(t.files.input);
  jt["answer_file"] = t.files.answer ? json(json_name(*t.files.answer)) : json(nullptr);
  jt["n"] = or_null(t.n);
  jt["m"] = or_null(t.m);
  jt["k"] = or_null(t.k);
  jt["valid"] = t.valid();
  jt["problems"] = problem_lines(t);
  jt["unit_weights"] = t.unit_weights;
  const Outcome* ref = t.reference();
  // This is the reference output as joined tokens, while "answer" in the runs is the raw output.
  // Comparing the two strings directly would therefore report differences of white space alone. It
  // is null when the test has no reference answer.
  jt["reference"] = ref ? json(joined_tokens(ref->out)) : json(nullptr);
  jt["answer_status"] = std::string(render::answer_status_name(t.answer_status));
  jt["group"] = json_name(t.files.group);
  jt["sample"] = t.files.sample;
  // The array is set before the loop because an untouched json value is null: without this line a
  // test with no runs would give null where a reader expects [].
  jt["runs"] = json::array();
  // The loop stops at the shorter of the two lists, since run_json indexes both without a check of
  // its own.
  for (std::size_t i = 0; i < t.runs.size() && i < hop::solvers::all_programs().size(); ++i) {
    jt["runs"].push_back(run_json(r, t, i));
  }
  jt["solution_runs"] = json::array();
  for (std::size_t s = 0; s < t.solution_runs.size(); ++s) jt["solution_runs"].push_back(solution_run_json(r, t, s));
  return jt;
}

json program_json(const ProgramVerdict& v) {
  // nlohmann::json makes an object of a braced list only when every element is a pair that starts
  // with a string. An entry of another shape would turn the whole value into an array.
  return {{"name", std::string(v.name)},
          {"role", role_name(v.role)},
          {"verdict", std::string(render::verdict_name(v.verdict))},
          {"text", verdict_text(v)},
          {"tests", names_in_json(v.tests)},
          {"max_seconds", v.max_seconds},
          {"max_peak_mib", v.max_peak_mib}};
}

// One end of a range and the first test reaching it (null when none does).
json reach_json(const std::vector<input::BoundReach>& reach) {
  json out = json::array();
  for (const input::BoundReach& b : reach) {
    // Every bound of the list is written, also one that is not set and that no test reaches. The
    // terminal report leaves those out, so the two can differ in length.
    out.push_back({{"bound", b.label()},
                   {"value", b.value},
                   {"reached_by", b.reached_by ? json(json_name(*b.reached_by)) : json(nullptr)}});
  }
  return out;
}

// It takes an index and not the verdict itself because solution_text needs the index too. The
// caller must keep s below r.solutions.size().
json solution_json(const Report& r, std::size_t s) {
  const SolutionVerdict& v = r.solutions[s];
  return {{"name", json_name(v.name)},
          {"expected", v.expected.name},
          {"met", v.met},
          {"text", json_name(render::solution_text(r, s))},
          {"shown_by", v.shown_by.empty() ? json(nullptr) : json(json_name(v.shown_by))},
          {"max_cpu_seconds", v.max_cpu_seconds},
          {"max_peak_mib", v.max_peak_mib}};
}

std::string_view convention_name(package::Convention c) {
  return c == package::Convention::testlib ? "testlib" : "open format";
}

// Inputs and outputs pass through json_name like the names, so bytes that are not UTF-8 arrive in
// escaped form. A field with nothing to say is an empty string here, not null.
json hole_json(const Hole& h) {
  return {{"kind", std::string(render::hole_kind_name(h.kind))},
          {"what", json_name(h.what)},
          {"rule", json_name(h.rule)},
          {"where", json_name(h.where)},
          {"input", json_name(h.input)},
          {"output", json_name(h.output)},
          {"answer", json_name(h.answer)},
          {"message", json_name(h.message)},
          {"also", names_in_json(h.also)}};
}

// A package's validator or checker: how it was built, or why it was not
// run; what it was given and how it answered; its holes.
json package_program_json(const ProgramReport& p) {
  // The report's own reason goes before the one recorded with the program. When both are empty the
  // program was run, and "not_run" becomes null below.
  const std::string not_run = p.not_run.empty() ? p.program.not_run.value_or("") : p.not_run;
  json holes = json::array();
  for (const Hole& h : p.holes) holes.push_back(hole_json(h));
  return {{"kind", std::string(package::program_kind_name(p.program.kind))},
          {"convention", std::string(convention_name(p.program.convention))},
          {"path", json_name(p.program.path)},
          {"name", json_name(p.program.name)},
          {"built", p.built.empty() ? json(nullptr) : json(json_name(p.built))},
          {"not_run", not_run.empty() ? json(nullptr) : json(json_name(not_run))},
          {"tests", p.tests},
          {"tests_accepted", p.tests_accepted},
          {"invalid_inputs", p.invalid_given},
          {"invalid_inputs_rejected", p.invalid_rejected},
          {"valid_inputs_at_bounds", p.valid_given},
          {"valid_inputs_at_bounds_accepted", p.valid_accepted},
          {"right_outputs", p.right_given},
          {"right_outputs_accepted", p.right_accepted},
          {"wrong_outputs", p.wrong_given},
          {"wrong_outputs_rejected", p.wrong_rejected},
          {"answers_judged", p.judged},
          {"seconds", p.seconds},
          {"holes", holes}};
}

json time_limit_json(const TimeLimit& t) {
  // It stays null when no slowest run was recorded; otherwise the program, its test and its CPU
  // time are given together.
  json slowest = nullptr;
  if (!t.slowest.empty()) {
    slowest = {{"program", json_name(t.slowest)}, {"test", json_name(t.slowest_test)}, {"cpu_seconds", t.slowest_seconds}};
  }
  // The wall limit is tied to the isolation text: with that empty, both are null, whatever number
  // solution_wall_seconds holds. The CPU limit goes by its own value, and 0 or less is written as
  // null.
  return {{"seconds", or_null(t.seconds)},
          {"from", std::string(render::time_from_name(t.from))},
          {"ac_to_time_limit", t.ac_to_time_limit},
          {"time_limit_to_tle", t.time_limit_to_tle},
          {"resolution", t.resolution},
          {"slowest", slowest},
          {"suggested", or_null(t.suggested)},
          {"margin_ok", t.margin_ok},
          {"not_clearly_slow", names_in_json(t.not_clearly_slow)},
          {"sensitive", names_in_json(t.sensitive)},
          {"retimed", t.retimed},
          {"stand_ins", t.stand_ins},
          {"solution_wall_seconds", t.isolation.empty() ? json(nullptr) : json(t.solution_wall_seconds)},
          {"solution_cpu_seconds", t.solution_cpu_seconds > 0 ? json(t.solution_cpu_seconds) : json(nullptr)},
          {"isolation", t.isolation.empty() ? json(nullptr) : json(t.isolation)}};
}

json group_json(const Report& r, const GroupReport& g) {
  std::vector<std::string> tests;
  for (std::size_t i : g.tests) {
    // An index past the end of r.tests is skipped, so the list can be shorter than g.tests: with 3
    // tests, the indexes 0, 2 and 5 give two names.
    if (i < r.tests.size()) tests.push_back(json_name(r.tests[i].files.name));
  }
  std::vector<std::string> kills;
  // The kills are string views, which do not convert to std::string implicitly, hence
  // emplace_back.
  for (std::string_view k : g.kills) kills.emplace_back(k);
  return {{"name", json_name(g.group.name)},
          {"args", json_name(g.group.args)},
          {"args_from", json_name(g.group.args_from)},
          {"unknown_args", names_in_json(g.group.narrowing.unknown)},
          {"arg_errors", names_in_json(g.group.narrowing.errors)},
          {"tests", tests},
          {"kills", kills},
          {"reached", reach_json(g.reached)}};
}

}  // namespace

// It works on the report with its raw names, not on the copy made for the terminal, so names pass
// through json_name alone. r.package must not be null. nlohmann::json keeps the keys of an object
// sorted, so the order of the assignments below does not show in the document.
nlohmann::json to_json(const Report& r) {
  json doc;
  doc["schema_version"] = kJsonSchemaVersion;
  // Only the listed mode is a run; any other mode is named as an audit.
  doc["tool"] = r.package->mode == Mode::listed ? "hopsuite run" : "hopsuite audit";
  doc["folder"] = json_name(r.package->path);
  doc["layout"] = std::string(layout_name(r.package->layout));
  doc["compare"] = r.settings.compare == Compare::exact ? "exact" : "tokens";
  doc["strict"] = r.settings.strict;
  doc["limits"] = {{"seconds", r.settings.limits.seconds}, {"memory_mib", r.settings.limits.memory_mib}};
  doc["exit_status"] = r.exit_status;
  // null: no store of runs was in use.
  doc["runs_reused"] = r.store_used ? json(r.runs_reused) : json(nullptr);
  // With a store in use, 0 is a real count: every run was reused. Null says that there was nothing
  // to count.
  doc["runs_made"] = r.store_used ? json(r.runs_made) : json(nullptr);
  doc["ignored"] = names_in_json(r.package->ignored);
  doc["added"] = json::array();
  for (const Added& a : r.added) {
    doc["added"].push_back({{"input", json_name(a.input)},
                            {"answer", json_name(a.answer)},
                            {"kills", a.kills},
                            {"name", json_name(a.name)},
                            {"group", json_name(a.group)},
                            {"description", json_name(a.description)},
                            {"test_line", json_name(a.test_line)}});
  }
  // Faults in validator arguments are not in this list but in each group's "arg_errors". The
  // terminal's outcome line adds both up: 1 entry here and 2 in the groups read there as 3 faults
  // of the package.
  doc["package_errors"] = names_in_json(r.package_errors);
  doc["groups"] = json::array();
  for (const GroupReport& g : r.groups) doc["groups"].push_back(group_json(r, g));
  doc["reached"] = reach_json(r.reached);
  doc["identical"] = json::array();
  // One inner array for each set of tests with identical inputs, so the sets stay apart.
  for (const std::vector<std::string>& same : r.identical) doc["identical"].push_back(names_in_json(same));
  doc["adds_nothing"] = names_in_json(r.adds_nothing);
  doc["tests"] = json::array();
  // Invalid tests are listed too, with "valid" false and their problems, so the length of this
  // array is the number of tests in the report.
  for (const TestRecord& t : r.tests) doc["tests"].push_back(test_json(r, t));
  doc["programs"] = json::array();
  for (const ProgramVerdict& v : r.programs) doc["programs"].push_back(program_json(v));
  doc["solutions"] = json::array();
  // The order is that of r.solutions, the same index by which solution_run_json finds the name for
  // each test's solution runs.
  for (std::size_t s = 0; s < r.solutions.size(); ++s) doc["solutions"].push_back(solution_json(r, s));
  doc["time_limit"] = time_limit_json(r.time);
  doc["unsupported"] = json::array();
  for (const Submission& sub : r.unsupported) {
    doc["unsupported"].push_back(
        {{"path", json_name(sub.path)}, {"expected", json_name(sub.expected.name)}, {"why", json_name(sub.why_not)}});
  }
  doc["package_programs"] = json::array();
  for (const ProgramReport& p : r.package_programs) doc["package_programs"].push_back(package_program_json(p));
  doc["checker_judges"] = r.checker_judges;
  return doc;
}

}  // namespace hopsuite::render
