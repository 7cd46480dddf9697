// Judging the recorded outcomes of an audit or a run.
#include "hopsuite/audit/judge.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "hopsuite/core/text.hpp"
#include "hopsuite/core/trouble.hpp"

namespace hopsuite::audit {

namespace {

// The programs' own line when an allocation fails: a memory limit, not a fault.
constexpr std::string_view kAllocationFailed = "cannot allocate memory";

// Kinds with no result to blame on a limit or on the program's own error exit (missing,
// cannot_start, judge_error) count as a crash. The final return covers a value outside the
// enumeration, so a new OutcomeKind left out of the switch would be classed as a crash too.
Fault fault_of(const Outcome& o) {
  switch (o.kind) {
    case OutcomeKind::answer: return Fault::none;
    // The reason must equal the allocation line exactly; any other text makes the failure the
    // program's own, which for a separable variant counts as a kill even without limits_kill.
    case OutcomeKind::failure: return o.reason == kAllocationFailed ? Fault::memory_limit : Fault::own_failure;
    case OutcomeKind::timeout: return Fault::time_limit;
    case OutcomeKind::memory_limit: return Fault::memory_limit;
    case OutcomeKind::output_too_large: return Fault::output_limit;
    case OutcomeKind::crash:
    case OutcomeKind::missing:
    case OutcomeKind::cannot_start:
    case OutcomeKind::judge_error: return Fault::crash;
  }
  return Fault::crash;
}

// Output over the cap is left out on purpose of the callers' logic: a reference solver that prints
// too much lands in Cell::disagrees, not in Cell::limits.
bool hit_a_limit(const Outcome& o) {
  const Fault f = fault_of(o);
  return f == Fault::time_limit || f == Fault::memory_limit;
}

// The order of the tests matters: a missing file is reported even when the reference gave no
// answer, and the comparison runs only when both sides exist. With a reference output of "7" and a
// line end, the same bytes are right, a bare "7" is untidy and "8" is wrong.
AnswerStatus answer_status_of(const TestRecord& t, const Rules& rules) {
  if (!rules.answer_files) return AnswerStatus::none;
  if (!t.answer_bytes) return AnswerStatus::missing;
  const Outcome* answer = t.reference();
  if (!answer) return AnswerStatus::unchecked;
  if (split_tokens(*t.answer_bytes) != split_tokens(answer->out)) return AnswerStatus::wrong;
  // The reference writes the canonical form: the decimal answer and one line end.
  return *t.answer_bytes == answer->out ? AnswerStatus::right : AnswerStatus::untidy;
}

// Goes from the strictest comparison to the loosest, so the last line is reached only when the
// tokens match but the bytes do not. If the reference wrote "7" and a line end, a bare "7" is
// same_value_no_line_end, while "7" followed by a space and a line end is
// same_value_other_whitespace.
Against against_reference(const Outcome& reference, const Outcome& got) {
  if (!got.ok()) return Against::none;
  if (same(reference, got, Compare::exact)) return Against::same;
  if (!same(reference, got, Compare::tokens)) return Against::differs;
  return got.out + "\n" == reference.out ? Against::same_value_no_line_end : Against::same_value_other_whitespace;
}

void judge_reference_answer(Run& r, const Outcome* answer) {
  r.fault = fault_of(r.outcome);
  // A null answer means the reference's own run was not ok. That is a disagreement unless time or
  // memory stopped it, and its fault keeps the exact reason.
  r.cell = answer ? Cell::reference : hit_a_limit(r.outcome) ? Cell::limits : Cell::disagrees;
}

// Another reference solver: held to the reference answer unless exempt.
void judge_reference_solver(const TestRecord& t, const Program& p, Run& r, const Outcome* answer,
                            Compare compare, const ReferenceLimits& limits) {
  r.exemption = exemption_of(p.name, t.facts(), limits);
  // Asked second, so a size, relation or condition exemption is the one reported when several
  // apply. It also guards the dereference of answer below: past the not_held branch, answer is
  // never null.
  if (r.exemption == Exemption::none && !answer) r.exemption = Exemption::no_reference_answer;
  if (r.exemption != Exemption::none) {
    r.cell = Cell::not_held;
  } else if (hit_a_limit(r.outcome)) {
    // Limits are taken out before the comparison, so a solver that ran out of time or memory is
    // never said to disagree with the reference.
    r.cell = Cell::limits;
    r.fault = fault_of(r.outcome);
  } else if (same(expected_of(p.name, *answer), r.outcome, compare)) {
    r.cell = Cell::agrees;
  } else {
    r.cell = Cell::disagrees;
    // An outcome that is ok but unequal is a wrong answer; otherwise the outcome's own kind names
    // the fault.
    r.fault = r.outcome.ok() ? Fault::wrong_answer : fault_of(r.outcome);
  }
}

void judge_variant(const Program& p, Run& r, const Outcome* answer, const Report& report) {
  if (!answer) {
    r.cell = Cell::not_held;
    r.exemption = Exemption::no_reference_answer;
    return;
  }
  if (r.started) r.against = against_reference(*answer, r.outcome);
  // When the answers match, the fault stays at the none that judge_run set, and the branches below
  // read that as surviving this test. The fault is recorded for inseparable variants too, although
  // their cell ignores it.
  if (!same(*answer, r.outcome, report.settings.compare)) {
    r.fault = r.outcome.ok() ? Fault::wrong_answer : fault_of(r.outcome);
  }
  if (!separable(p.name, report.settings.compare)) {
    r.cell = Cell::inseparable;
  } else if (r.fault == Fault::none) {
    r.cell = Cell::same;
  } else if (r.fault == Fault::wrong_answer || r.fault == Fault::own_failure || report.settings.limits_kill) {
    // Wrong answers and own failures kill under every setting. With limits_kill, the remaining
    // faults (time, memory, output, crash) kill as well. Without it, a variant that timed out gets
    // Cell::limits and counts as neither killed nor same on that test.
    r.cell = Cell::kills;
  } else {
    // Output over the cap falls under Cell::limits here, together with time and memory.
    r.cell = r.fault == Fault::crash ? Cell::crash : Cell::limits;
  }
}

// One cell of the kill matrix.
void judge_run(const TestRecord& t, std::size_t i, Run& r, const Outcome* answer, const Report& report,
               const ReferenceLimits& limits) {
  const Program& p = hop::solvers::all_programs()[i];
  const Compare compare = report.settings.compare;
  // These three are reset before the branches because each branch sets just the ones that apply to
  // it; without the reset, judging a report again would keep values from the earlier pass.
  r.exemption = Exemption::none;
  r.against = Against::none;
  r.fault = Fault::none;
  // Validity comes first, so no program, not even the reference, can agree, disagree or kill on an
  // input outside the data model.
  if (!t.valid()) {
    r.cell = Cell::invalid;
    r.exemption = why_skipped(r);
  } else if (i == reference_index()) {
    judge_reference_answer(r, answer);
  } else if (p.role == Role::reference) {
    judge_reference_solver(t, p, r, answer, compare, limits);
  } else {
    judge_variant(p, r, answer, report);
  }
}

// The tests of each cell, for one program.
using ByCell = std::array<std::vector<std::string>, static_cast<std::size_t>(Cell::crash) + 1>;

// Sorts the program's tests by cell, then lets the most telling non-empty cell decide the verdict.
// It reads cells alone, so judge_run must have filled them for every test beforehand.
ProgramVerdict verdict_of(const Report& report, std::size_t i) {
  const Program& p = hop::solvers::all_programs()[i];
  ProgramVerdict v;
  v.name = p.name;
  v.role = p.role;
  // One slot for each cell up to Cell::crash. That enumerator must stay the last one, or a cell
  // added after it would index past the end of the array.
  ByCell by_cell;
  std::size_t held = 0, valid = 0;
  for (const TestRecord& t : report.tests) {
    if (i >= t.runs.size()) continue;
    const Run& r = t.runs[i];
    // A run that was not started has no time or memory of its own, so it must not enter the
    // maxima.
    if (r.started) {
      v.max_seconds = std::max(v.max_seconds, r.outcome.seconds);
      v.max_peak_mib = std::max(v.max_peak_mib, r.outcome.peak_mib);
    }
    by_cell[static_cast<std::size_t>(r.cell)].push_back(t.files.name);
    valid += r.cell != Cell::invalid;
    held += r.cell == Cell::agrees || r.cell == Cell::reference;
  }
  const auto of = [&](Cell c) -> const std::vector<std::string>& { return by_cell[static_cast<std::size_t>(c)]; };
  const auto named = [&](Verdict verdict, Cell c) {
    v.verdict = verdict;
    v.tests = of(c);
  };
  if (p.role == Role::reference) {
    // A disagreement outranks limits: with one disagreeing test and five that hit a limit, the
    // verdict is disagrees and names just the one test.
    if (!of(Cell::disagrees).empty()) {
      named(Verdict::disagrees, Cell::disagrees);
    } else if (!of(Cell::limits).empty()) {
      named(Verdict::limits, Cell::limits);
    } else {
      v.verdict = Verdict::agrees;
      if (valid == 0) {
        v.held = Held::no_valid_test;
      } else if (i == reference_index()) {
        v.held = Held::reference;
      } else if (held == valid) {
        // With ten valid tests, ten agreeing cells give every_test. Seven agreeing and three
        // not_held give some_tests, and the three are listed. None agreeing gives no_test.
        v.held = Held::every_test;
      } else {
        v.held = held ? Held::some_tests : Held::no_test;
        v.tests = of(Cell::not_held);
      }
    }
  } else if (!separable(p.name, report.settings.compare)) {
    v.verdict = Verdict::inseparable;
  } else if (!of(Cell::kills).empty()) {
    // One kill is enough. Tests where the variant hit a limit or crashed without killing do not
    // show in the verdict, so such a variant still survives.
    named(Verdict::killed, Cell::kills);
  } else {
    v.verdict = Verdict::survives;
  }
  return v;
}

// The tests are indices into report.tests, which lets the same code serve the whole report and a
// single group. Invalid inputs are left out, so a value in one of them cannot count as reaching a
// bound.
std::vector<input::BoundReach> reached_by(const Report& report, const std::vector<std::size_t>& tests, const input::Bounds& bounds) {
  std::vector<input::TestReach> facts;
  for (std::size_t i : tests) {
    const TestRecord& t = report.tests[i];
    if (t.valid()) facts.push_back({t.files.name, t.n, t.m, t.k, t.min_weight, t.max_weight});
  }
  return input::bounds_reached(bounds, facts);
}

// Each group's tests, the variants they kill and the bounds they reach.
void judge_groups(Report& report) {
  const auto all = hop::solvers::all_programs();
  std::vector<std::size_t> every(report.tests.size());
  for (std::size_t t = 0; t < every.size(); ++t) every[t] = t;
  report.reached = reached_by(report, every, report.bounds);
  for (GroupReport& g : report.groups) {
    // Both lists are appended to below, so they are emptied first to keep a second judging from
    // doubling them.
    g.tests.clear();
    g.kills.clear();
    for (std::size_t t = 0; t < report.tests.size(); ++t) {
      if (report.tests[t].files.group == g.group.name) g.tests.push_back(t);
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
      const bool killed = std::any_of(g.tests.begin(), g.tests.end(), [&](std::size_t t) {
        // The size check comes before the access because a record may hold fewer runs than there
        // are programs.
        return i < report.tests[t].runs.size() && report.tests[t].runs[i].cell == Cell::kills;
      });
      if (killed) g.kills.push_back(all[i].name);
    }
    g.reached = reached_by(report, g.tests, g.bounds);
  }
}

// The tests, in order, that kill no variant the tests before them leave alive.
std::vector<std::string> adding_nothing(const Report& report) {
  // One flag per program, carried from test to test. If the first test kills A and B, a second
  // that kills only B adds nothing, while a third that kills B and C adds C. The result therefore
  // depends on the order of the tests.
  std::vector<bool> killed(hop::solvers::all_programs().size());
  std::vector<std::string> names;
  for (const TestRecord& t : report.tests) {
    if (!t.valid()) continue;  // reported as invalid already
    bool adds = false;
    for (std::size_t i = 0; i < t.runs.size() && i < killed.size(); ++i) {
      // No early exit after the first new kill: the remaining kills of this test must be marked
      // too, or a later test would get credit for them.
      if (t.runs[i].cell == Cell::kills && !killed[i]) adds = killed[i] = true;
    }
    if (!adds) names.push_back(t.files.name);
  }
  return names;
}

Judged judged_of(Fault f) {
  switch (f) {
    case Fault::none: return Judged::accepted;
    case Fault::wrong_answer: return Judged::wrong_answer;
    case Fault::own_failure:
    case Fault::crash: return Judged::run_time_error;
    case Fault::time_limit: return Judged::time_limit;
    case Fault::memory_limit: return Judged::memory_limit;
    case Fault::output_limit: return Judged::output_limit;
  }
  return Judged::none;
}

// Over the time limit in CPU time: TLE, whatever it answered.
Judged within(Judged j, const Outcome& o, const std::optional<double>& limit) {
  // Only a run that produced an answer can be turned into a time limit; a run-time error stays one
  // however long it took. With a limit of 2.0 seconds, an accepted run of 2.3 becomes time_limit,
  // and one of exactly 2.0 stays accepted.
  const bool answered = j == Judged::accepted || j == Judged::wrong_answer;
  return answered && limit && o.cpu_seconds > *limit ? Judged::time_limit : j;
}

// One of the fifteen: its fault, as a judge would say it, where it was held to the test.
Judged judged_program(const Run& r, const std::optional<double>& limit) {
  // Cells are read here, so judge_run must come before. A fault of none means accepted only for a
  // run that was held to the test, which is why the others leave early.
  if (!r.started || r.cell == Cell::invalid || r.cell == Cell::not_held) return Judged::none;
  return within(judged_of(r.fault), r.outcome, limit);
}

// A setter's solution: by the package's checker where it judged the answer;
// else against the answer file, or hopheap's answer where there is none.
Judged judged_solution(const TestRecord& t, const Run& r, Compare compare, const std::optional<double>& limit) {
  if (!t.valid()) return Judged::none;
  const Outcome& o = r.outcome;
  // Everything but an answer is settled here, before the checker or an answer file is consulted,
  // since there is no complete output to judge.
  switch (o.kind) {
    case OutcomeKind::answer: break;
    case OutcomeKind::failure:
    case OutcomeKind::crash:
    case OutcomeKind::missing:
    case OutcomeKind::cannot_start: return Judged::run_time_error;
    case OutcomeKind::judge_error: return Judged::judge_error;
    case OutcomeKind::timeout: return Judged::time_limit;
    case OutcomeKind::memory_limit: return Judged::memory_limit;
    case OutcomeKind::output_too_large: return Judged::output_limit;
  }
  if (r.checker) {
    return r.checker->judged == Judged::judge_error ? Judged::judge_error : within(r.checker->judged, o, limit);
  }
  Outcome expected;
  expected.kind = OutcomeKind::answer;
  // The answer file wins over the reference's answer even when the two differ; the difference
  // shows in the test's answer_status instead. With neither, the run says nothing.
  if (t.answer_bytes) {
    expected.out = *t.answer_bytes;
  } else if (const Outcome* ref = t.reference()) {
    expected.out = ref->out;
  } else {
    return Judged::none;
  }
  return within(same(expected, o, compare) ? Judged::accepted : Judged::wrong_answer, o, limit);
}

// The verdict an expectation speaks of; none for a judge error, which no
// expectation permits. A memory or output limit fails a run as a run-time
// error does.
std::optional<solutions::Verdict> verdict_of(Judged j) {
  using solutions::Verdict;
  switch (j) {
    case Judged::accepted: return Verdict::AC;
    case Judged::wrong_answer: return Verdict::WA;
    case Judged::time_limit: return Verdict::TLE;
    case Judged::run_time_error:
    case Judged::memory_limit:
    case Judged::output_limit: return Verdict::RTE;
    case Judged::none:
    case Judged::judge_error: break;
  }
  return std::nullopt;
}

// Every rule of the expectation on the solution's runs: the first test, in
// order, whose verdict a rule in force there does not permit; else the
// first required set no test of its scope gave.
void judge_solution(const Report& report, std::size_t s, SolutionVerdict& v) {
  const std::vector<solutions::ExpectationRule>& rules = v.expected.rules;
  // One flag per rule, by the same index, since a required verdict may turn up on any test in the
  // rule's scope and can be found missing only after the last test.
  std::vector<bool> required_met(rules.size());
  v.met = true;
  v.shown_by.clear();
  v.needed_by.clear();
  v.needed_seen = {};
  v.broken.reset();
  v.broke_required = false;
  v.seen = Judged::none;
  // Callers check v.met first, so the earliest miss is kept and later ones do not overwrite it. A
  // null rule leaves v.broken empty, which marks a judge error.
  const auto miss = [&](const TestRecord& t, Judged j, const solutions::ExpectationRule* rule) {
    v.met = false;
    v.shown_by = t.files.name;
    v.seen = j;
    if (rule) v.broken = *rule;
  };
  for (const TestRecord& t : report.tests) {
    if (s >= t.solution_runs.size()) continue;
    const Run& r = t.solution_runs[s];
    // Taken before the check for none, so the time and memory of a run that says nothing still
    // count.
    v.max_cpu_seconds = std::max(v.max_cpu_seconds, r.outcome.cpu_seconds);
    v.max_peak_mib = std::max(v.max_peak_mib, r.outcome.peak_mib);
    if (r.judged == Judged::none) continue;
    const std::optional<solutions::Verdict> verdict = verdict_of(r.judged);
    if (!verdict) {
      if (v.met) miss(t, r.judged, nullptr);
      continue;
    }
    bool needed = false;
    // The loop goes on after a miss, because needed_by and needed_seen must cover all tests. Only
    // the recording of a miss stops at the first.
    for (std::size_t i = 0; i < rules.size(); ++i) {
      if (!solutions::in_scope(rules[i], t.files.name)) continue;
      if (v.met && !rules[i].permitted.has(*verdict)) miss(t, r.judged, &rules[i]);
      if (rules[i].required.has(*verdict)) {
        required_met[i] = needed = true;
        v.needed_seen = v.needed_seen | solutions::Verdicts::of({*verdict});
      }
    }
    if (needed) v.needed_by.push_back(t.files.name);
  }
  // Reached with met still true only when no test showed a miss. If a rule requires TLE and every
  // run in its scope was accepted, and accepted is permitted, the solution fails here with
  // broke_required set and shown_by empty, as no single test is to blame.
  for (std::size_t i = 0; i < rules.size() && v.met; ++i) {
    if (rules[i].required.empty() || required_met[i]) continue;
    v.met = false;
    v.broken = rules[i];
    v.broke_required = true;
  }
}

// Whether a solution's run on the test bounds the time limit from below (a
// solution not permitted TLE there; legacy: an accepted one) or from above
// (required TLE).
bool bounds_from_below(const solutions::Expectation& e, const std::string& test, bool legacy) {
  using solutions::TimeUse;
  // An explicit time use overrides what the rules would imply, for every test.
  if (e.time_use != TimeUse::by_rules) return e.time_use == TimeUse::lower;
  const solutions::Verdicts permitted = solutions::permitted_on(e, test);
  // Legacy demands exactly AC and nothing else: a solution permitted AC or WA on the test bounds
  // the limit under the current rules but not under the legacy ones.
  return legacy ? permitted == solutions::Verdicts::of({solutions::Verdict::AC})
                : !permitted.has(solutions::Verdict::TLE);
}

bool bounds_from_above(const solutions::Expectation& e) {
  using solutions::TimeUse;
  if (e.time_use != TimeUse::by_rules) return e.time_use == TimeUse::upper;
  return std::any_of(e.rules.begin(), e.rules.end(), [](const solutions::ExpectationRule& r) {
    // Only a rule that names no tests and requires TLE alone counts; a required set of TLE or RTE
    // could be met without being slow.
    return r.tests.empty() && r.required == solutions::Verdicts::of({solutions::Verdict::TLE});
  });
}

// The slowest lower-bounding run, the limit it suggests, and how the limit
// holds up against the margins.
void judge_time(Report& report) {
  const bool legacy = report.time.legacy;
  TimeLimit& tl = report.time;
  tl.slowest.clear();
  tl.slowest_test.clear();
  tl.slowest_seconds = 0;
  tl.not_clearly_slow.clear();
  tl.sensitive.clear();
  const auto consider = [&](const std::string& name, const TestRecord& t, const Run& r) {
    if (r.judged == Judged::none || r.outcome.cpu_seconds < tl.slowest_seconds) return;
    // The check for an empty name lets a first run of 0 seconds be recorded, although it equals
    // the starting value.
    if (!tl.slowest.empty() && r.outcome.cpu_seconds == tl.slowest_seconds) return;  // the first of equals
    tl.slowest = name;
    tl.slowest_test = t.files.name;
    tl.slowest_seconds = r.outcome.cpu_seconds;
  };
  bool any_accepted = false;
  for (std::size_t s = 0; s < report.solutions.size(); ++s) {
    for (const TestRecord& t : report.tests) {
      // What is expected counts here, not what was seen: a solution that should not time out
      // bounds the limit even on a test it answered wrongly.
      if (s >= t.solution_runs.size() || !bounds_from_below(report.solutions[s].expected, t.files.name, legacy)) continue;
      any_accepted = true;
      consider(report.solutions[s].name, t, t.solution_runs[s]);
    }
  }
  tl.stand_ins = !any_accepted;
  if (!any_accepted) {
    for (std::string_view name : {std::string_view("hopheap"), std::string_view("hopsweep")}) {
      // The position in the program table is also the index into each record's runs, so the
      // pointer difference finds this program's runs.
      const std::size_t i = static_cast<std::size_t>(program_named(name) - hop::solvers::all_programs().data());
      for (const TestRecord& t : report.tests) {
        if (i < t.runs.size()) consider(std::string(name), t, t.runs[i]);
      }
    }
  }
  tl.suggested.reset();
  if (!tl.slowest.empty()) {
    const double wanted = ac_margin_seconds(tl);
    // Rounds up to whole steps of the resolution: 0.7 seconds with a factor of 2 wants 1.4, which
    // at a resolution of 1 gives 2. The small subtraction keeps floating-point noise, such as
    // 3.0000000000000004 steps, from adding a step, and the minimum of one step prevents a limit
    // of zero.
    tl.suggested = std::max(1.0, std::ceil(wanted / tl.resolution - 1e-9)) * tl.resolution;
  }
  tl.margin_ok = !tl.seconds || ac_margin_seconds(tl) <= *tl.seconds;
  // What follows compares runs with the limit. During inference there is none yet, and judge calls
  // this function again once it is settled.
  if (!tl.seconds) return;
  const double high = tle_margin_seconds(tl);
  // Over the limit but within its margin: TLE now, not at limit * time_limit_to_tle.
  const auto sensitive = [&](const Run& r) {
    // The run must have finished, since one that was stopped has no final CPU time to compare.
    // With a limit of 2 seconds and a factor of 1.5, a run of 2.4 is sensitive and one of 3.2 is
    // not.
    return r.judged == Judged::time_limit && r.outcome.ok() && r.outcome.cpu_seconds <= high;
  };
  for (std::size_t s = 0; s < report.solutions.size(); ++s) {
    bool clearly = false, touchy = false;
    for (const TestRecord& t : report.tests) {
      if (s >= t.solution_runs.size()) continue;
      const Run& r = t.solution_runs[s];
      // A time limit on a run that did not finish counts as clear, as does one past the margin.
      // One such test is enough for the solution, even if others are sensitive.
      clearly |= r.judged == Judged::time_limit && (!r.outcome.ok() || r.outcome.cpu_seconds > high);
      touchy |= sensitive(r);
    }
    if (bounds_from_above(report.solutions[s].expected) && !clearly) {
      tl.not_clearly_slow.push_back(report.solutions[s].name);
    }
    if (touchy) tl.sensitive.push_back(report.solutions[s].name);
  }
  const auto all = hop::solvers::all_programs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const bool touchy = std::any_of(report.tests.begin(), report.tests.end(), [&](const TestRecord& t) {
      return i < t.runs.size() && sensitive(t.runs[i]);
    });
    if (touchy) tl.sensitive.emplace_back(all[i].name);
  }
}

bool answer_passes(AnswerStatus s, bool strict) {
  // Strict mode affects untidy files alone; wrong, missing and unchecked ones fail either way, so
  // a test whose reference gave no answer cannot pass where answer files are required.
  return s == AnswerStatus::right || (s == AnswerStatus::untidy && !strict);
}

bool clean(const Report& report) {
  // A report without tests is never clean, since every loop below would pass with nothing to look
  // at.
  if (report.tests.empty() || !report.package_errors.empty()) return false;
  for (const GroupReport& g : report.groups) {
    if (!g.group.narrowing.errors.empty()) return false;
  }
  const Rules rules = rules_of(report.package->mode);
  for (const TestRecord& t : report.tests) {
    if (rules.invalid_input_fails && !t.valid()) return false;
    if (rules.answer_files && !answer_passes(t.answer_status, report.settings.strict)) return false;
  }
  for (const SolutionVerdict& v : report.solutions) {
    if (!v.met) return false;
  }
  for (const ProgramReport& p : report.package_programs) {
    if (!p.holes.empty()) return false;
  }
  for (const ProgramVerdict& v : report.programs) {
    // A reference solver whose verdict is limits does not fail the audit, and a survivor does so
    // only where the mode's rules say so.
    if (v.verdict == Verdict::disagrees) return false;
    if (rules.survivor_fails && v.verdict == Verdict::survives) return false;
  }
  return true;
}

}  // namespace

const Outcome* TestRecord::reference() const {
  const std::size_t r = reference_index();
  // The pointer refers into runs, so it is valid only while that vector is not resized or
  // replaced. The judging functions change fields of a Run but leave its outcome alone, so judge
  // can hold the pointer across them.
  return r < runs.size() && runs[r].outcome.ok() ? &runs[r].outcome : nullptr;
}

InputFacts TestRecord::facts() const {
  InputFacts f;
  // A value that did not parse keeps the default of InputFacts.
  if (n) f.n = *n;
  if (k) f.k = *k;
  f.unit_weights = unit_weights;
  return f;
}

Exemption why_skipped(const Run& run) { return run.started ? Exemption::none : Exemption::too_large; }

// When the time limit overrules the checker, the two verdicts differ: accepted by the checker but
// over the limit gives time_limit, and this returns false.
bool checker_gave_verdict(const Run& run) { return run.checker && run.judged == run.checker->judged; }

double ac_margin_seconds(const TimeLimit& t) { return t.slowest_seconds * t.ac_to_time_limit; }

double tle_margin_seconds(const TimeLimit& t) { return t.seconds.value_or(0) * t.time_limit_to_tle; }

bool separable(std::string_view program, Compare mode) {
  const Kinship* kin = kinship_of(program);
  // A variant that differs by its line end alone disappears when tokens are compared but can still
  // be caught by an exact comparison. A program without an entry in the kinship table counts as
  // separable.
  return !(kin && kin->line_end_only && mode == Compare::tokens);
}

Exemption exemption_of(std::string_view program, const InputFacts& facts, const ReferenceLimits& limits) {
  // Size is asked first and applies to the reference as well; the reference then leaves before the
  // relation lookup, as it needs no relation to itself.
  if (!worth_running(program, facts, limits)) return Exemption::too_large;
  if (program == kReference) return Exemption::none;
  if (!relation_to_reference(program)) return Exemption::no_relation;
  return unmet_condition(program, facts).empty() ? Exemption::none : Exemption::condition_unmet;
}

namespace {

// The verdicts by the time limit in force: the fifteen's and the solutions'.
void judge_runs(Report& report) {
  const auto all = hop::solvers::all_programs();
  for (TestRecord& t : report.tests) {
    // Uses the cells and faults that judge_run left and changes neither, so it can be run again
    // whenever the limit changes.
    for (std::size_t i = 0; i < all.size() && i < t.runs.size(); ++i) {
      t.runs[i].judged = judged_program(t.runs[i], report.time.seconds);
    }
    for (Run& r : t.solution_runs) {
      r.judged = r.started ? judged_solution(t, r, report.settings.compare, report.time.seconds) : Judged::none;
    }
  }
}

}  // namespace

void judge(Report& report) {
  const ReferenceLimits& reference_limits = report.settings.reference_limits;
  const auto all = hop::solvers::all_programs();
  const Rules rules = rules_of(report.package->mode);
  for (TestRecord& t : report.tests) {
    const Outcome* answer = t.reference();
    t.answer_status = answer_status_of(t, rules);
    for (std::size_t i = 0; i < all.size() && i < t.runs.size(); ++i) {
      judge_run(t, i, t.runs[i], answer, report, reference_limits);
    }
  }
  judge_runs(report);
  // No limit given: the submissions' runs set it, then every run is judged by it.
  TimeLimit& time = report.time;
  if (time.infer && !time.seconds) {
    judge_time(report);
    if (!time.stand_ins && time.suggested) {
      time.seconds = time.suggested;
      time.from = time.legacy ? TimeFrom::legacy_multiplier : TimeFrom::inferred;
      judge_runs(report);
    }
  }
  // Waits for the final limit, since a run that turns into a time limit can break or meet an
  // expectation.
  for (std::size_t s = 0; s < report.solutions.size(); ++s) judge_solution(report, s, report.solutions[s]);
  judge_time(report);
  report.programs.clear();
  for (std::size_t i = 0; i < all.size(); ++i) report.programs.push_back(verdict_of(report, i));
  judge_groups(report);
  if (report.package->mode == package::Mode::folder) report.adds_nothing = adding_nothing(report);
  // Comes last because it reads the answer statuses, the solutions' met flags and the program
  // verdicts filled in above.
  report.exit_status = clean(report) ? kDone : kNegative;
}

}  // namespace hopsuite::audit
