// Judging the recorded outcomes of an audit or a run.
#include "hopsuite/audit/judge.hpp"

#include <algorithm>
#include <array>

#include "hopsuite/core/text.hpp"
#include "hopsuite/core/trouble.hpp"

namespace hopsuite::audit {

namespace {

bool out_of_limits(const Outcome& o) {
  return o.kind == OutcomeKind::timeout || o.kind == OutcomeKind::memory_limit;
}

AnswerStatus answer_status_of(const TestRecord& t, const Rules& rules) {
  if (!rules.answer_files) return AnswerStatus::none;
  if (!t.answer_bytes) return AnswerStatus::missing;
  const Outcome* answer = t.reference();
  if (!answer) return AnswerStatus::unchecked;
  return split_tokens(*t.answer_bytes) == split_tokens(answer->out) ? AnswerStatus::right : AnswerStatus::wrong;
}

Against against_reference(const Outcome& reference, const Outcome& got) {
  if (!got.ok()) return Against::none;
  if (same(reference, got, Compare::exact)) return Against::same;
  if (!same(reference, got, Compare::tokens)) return Against::differs;
  return got.out + "\n" == reference.out ? Against::same_value_no_line_end : Against::same_value_other_whitespace;
}

void judge_reference_answer(Run& r, const Outcome* answer) {
  r.cell = answer ? Cell::reference : out_of_limits(r.outcome) ? Cell::limits : Cell::disagrees;
}

// Another reference solver: held to the reference answer unless exempt.
void judge_reference_solver(const TestRecord& t, const Program& p, Run& r, const Outcome* answer,
                            Compare compare, const ReferenceLimits& limits) {
  r.exemption = exemption_of(p.name, t.facts(), limits);
  if (r.exemption == Exemption::none && !answer) r.exemption = Exemption::no_reference_answer;
  if (r.exemption != Exemption::none) {
    r.cell = Cell::not_held;
  } else if (out_of_limits(r.outcome)) {
    r.cell = Cell::limits;
  } else {
    r.cell = same(expected_of(p.name, *answer), r.outcome, compare) ? Cell::agrees : Cell::disagrees;
  }
}

void judge_variant(const Program& p, Run& r, const Outcome* answer, Compare compare) {
  if (!answer) {
    r.cell = Cell::not_held;
    r.exemption = Exemption::no_reference_answer;
    return;
  }
  if (r.started) r.against = against_reference(*answer, r.outcome);
  if (!separable(p.name, compare)) {
    r.cell = Cell::inseparable;
  } else {
    r.cell = same(*answer, r.outcome, compare) ? Cell::same : Cell::kills;
  }
}

// One cell of the kill matrix.
void judge_run(const TestRecord& t, std::size_t i, Run& r, const Outcome* answer, Compare compare,
               const ReferenceLimits& limits) {
  const Program& p = hop::solvers::all_programs()[i];
  r.exemption = Exemption::none;
  r.against = Against::none;
  if (!t.valid()) {
    r.cell = Cell::invalid;
    if (!r.started) r.exemption = Exemption::too_large;
  } else if (i == reference_index()) {
    judge_reference_answer(r, answer);
  } else if (p.role == Role::reference) {
    judge_reference_solver(t, p, r, answer, compare, limits);
  } else {
    judge_variant(p, r, answer, compare);
  }
}

// The tests of each cell, for one program.
using ByCell = std::array<std::vector<std::string>, static_cast<std::size_t>(Cell::invalid) + 1>;

ProgramVerdict verdict_of(const Report& report, std::size_t i) {
  const Program& p = hop::solvers::all_programs()[i];
  ProgramVerdict v;
  v.name = p.name;
  v.role = p.role;
  ByCell by_cell;
  std::size_t held = 0, valid = 0;
  for (const TestRecord& t : report.tests) {
    if (i >= t.runs.size()) continue;
    const Run& r = t.runs[i];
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
        v.held = Held::every_test;
      } else {
        v.held = held ? Held::some_tests : Held::no_test;
        v.tests = of(Cell::not_held);
      }
    }
  } else if (!separable(p.name, report.compare)) {
    v.verdict = Verdict::inseparable;
  } else if (!of(Cell::kills).empty()) {
    named(Verdict::killed, Cell::kills);
  } else {
    v.verdict = Verdict::survives;
  }
  return v;
}

bool clean(const Report& report) {
  if (report.tests.empty()) return false;
  const Rules rules = rules_of(report.mode);
  for (const TestRecord& t : report.tests) {
    if (rules.invalid_input_fails && !t.valid()) return false;
    if (rules.answer_files && t.answer_status != AnswerStatus::right) return false;
  }
  for (const ProgramVerdict& v : report.programs) {
    if (v.verdict == Verdict::disagrees || v.verdict == Verdict::survives) return false;
  }
  return true;
}

}  // namespace

const Outcome* TestRecord::reference() const {
  const std::size_t r = reference_index();
  return r < runs.size() && runs[r].outcome.ok() ? &runs[r].outcome : nullptr;
}

InputFacts TestRecord::facts() const {
  InputFacts f;
  if (n) f.n = *n;
  if (k) f.k = *k;
  f.unit_weights = unit_weights;
  return f;
}

std::string_view answer_status_name(AnswerStatus s) {
  switch (s) {
    case AnswerStatus::right: return "right";
    case AnswerStatus::wrong: return "wrong";
    case AnswerStatus::missing: return "missing";
    case AnswerStatus::unchecked: return "unchecked";
    case AnswerStatus::none: return "none";
  }
  return "unchecked";
}

std::string_view cell_name(Cell c) {
  switch (c) {
    case Cell::reference: return "reference";
    case Cell::agrees: return "agrees";
    case Cell::disagrees: return "disagrees";
    case Cell::not_held: return "not held";
    case Cell::limits: return "limits";
    case Cell::kills: return "kills";
    case Cell::same: return "same";
    case Cell::inseparable: return "inseparable";
    case Cell::invalid: return "invalid";
  }
  return "invalid";
}

std::string_view verdict_name(Verdict v) {
  switch (v) {
    case Verdict::agrees: return "agrees";
    case Verdict::disagrees: return "disagrees";
    case Verdict::limits: return "limits";
    case Verdict::killed: return "killed";
    case Verdict::survives: return "survives";
    case Verdict::inseparable: return "inseparable";
  }
  return "agrees";
}

bool separable(std::string_view program, Compare mode) {
  const Kinship* kin = kinship_of(program);
  return !(kin && kin->line_end_only && mode == Compare::tokens);
}

Exemption exemption_of(std::string_view program, const InputFacts& facts, const ReferenceLimits& limits) {
  if (!worth_running(program, facts, limits)) return Exemption::too_large;
  if (program == kReference) return Exemption::none;
  // Valid inputs are inside the data model, acyclic and below INF, so only
  // the unit-weight condition is left to test.
  if (!relation_to_reference(program)) return Exemption::no_relation;
  if (held_on_unit_weights_only(program) && !facts.unit_weights) return Exemption::not_unit_weights;
  return Exemption::none;
}

void judge(Report& report, const ReferenceLimits& reference_limits) {
  const auto all = hop::solvers::all_programs();
  const Rules rules = rules_of(report.mode);
  for (TestRecord& t : report.tests) {
    const Outcome* answer = t.reference();
    t.answer_status = answer_status_of(t, rules);
    for (std::size_t i = 0; i < all.size() && i < t.runs.size(); ++i) {
      judge_run(t, i, t.runs[i], answer, report.compare, reference_limits);
    }
  }
  report.programs.clear();
  for (std::size_t i = 0; i < all.size(); ++i) report.programs.push_back(verdict_of(report, i));
  report.exit_status = clean(report) ? kDone : kNegative;
}

}  // namespace hopsuite::audit
