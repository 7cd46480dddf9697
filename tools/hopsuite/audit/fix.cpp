// audit --fix: finds, shrinks and confirms a killing test for each surviving
// variant, and names it after the folder's own tests.
#include "hopsuite/audit/fix.hpp"

#include <algorithm>

#include "hopsuite/package/discover.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/package/write.hpp"
#include "hopsuite/stress/hunt.hpp"
#include "hopsuite/stress/shrink.hpp"

namespace hopsuite::audit {

namespace {

// Requires lo <= hi and both within 32 bits, so that the narrowing loses nothing.
std::int32_t clamp32(std::int64_t v, std::int64_t lo, std::int64_t hi) {
  return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

// Every program in memory on one candidate, judged as the audit would.
Report evaluate(const input::Problem& p, const input::Bounds& bounds, Compare compare) {
  Report r;
  r.settings.compare = compare;
  TestRecord t;
  t.files = {"new", "new.in", "new.ans", {}, false};
  const std::string text = input::to_text(p);
  validate(t, text, bounds);
  const Runner run = in_memory();
  // One run per program in the order of all_programs(), since judge matches runs to programs by
  // position.
  for (const Program& prog : hop::solvers::all_programs()) t.runs.push_back({.outcome = run(prog, Input{text, {}})});
  // The reference's own output serves as the answer file. It is copied before t is moved into the
  // report.
  if (const Outcome* ref = t.reference()) t.answer_bytes = ref->out;
  r.tests.push_back(std::move(t));
  judge(r);
  return r;
}

// Valid, every held reference agrees, and the target is killed.
bool sound_kill(const Report& r, std::string_view target) {
  // Looks at the first test alone, so it expects a report made for a single candidate.
  const TestRecord& t = r.tests.front();
  if (!t.valid() || !t.reference()) return false;
  bool killed = false;
  const auto all = hop::solvers::all_programs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Cell c = t.runs[i].cell;
    // Both cells are given to reference programs alone. If one of them disagrees or runs out of
    // limits, the expected answer is in doubt and the kill does not count.
    if (c == Cell::disagrees || c == Cell::limits) return false;
    if (all[i].name == target) killed = c == Cell::kills;
  }
  return killed;
}

// Lists the kills in program order, limited to the names in among, so variants that were already
// dead are not credited again.
std::vector<std::string> kills_of(const Report& r, const std::vector<std::string>& among) {
  std::vector<std::string> out;
  const auto all = hop::solvers::all_programs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (r.tests.front().runs[i].cell != Cell::kills) continue;
    if (std::find(among.begin(), among.end(), all[i].name) != among.end()) out.emplace_back(all[i].name);
  }
  return out;
}

}  // namespace

// Derives small search bounds from the folder's valid tests, so that new tests stay small and
// resemble the existing ones within what the bounds permit.
input::SmallBounds shape_of(const Report& report, const input::Bounds& bounds) {
  input::SmallBounds s;
  bool unit = false;
  for (const TestRecord& t : report.tests) {
    if (!t.valid()) continue;
    // A single valid test with other weights settles it. With no valid test unit stays false and
    // the weights come from the bounds.
    if (!t.unit_weights) {
      unit = false;
      break;
    }
    unit = true;
  }
  // Bounds of up to 100 vertices give max_n = 8 and then at most 16 edges; tighter bounds win over
  // these caps.
  s.max_n = std::clamp(bounds.max_n, 1, 8);
  s.max_m = std::clamp(bounds.max_m, 0, 2 * s.max_n);
  // k = 0 only when the bounds and the folder itself have such a test.
  bool zero_k = report.tests.empty();
  for (const TestRecord& t : report.tests) zero_k |= t.valid() && t.k && *t.k == 0;
  // With k allowed from 0 to 50 and no valid test at k = 0, the minimum becomes max(0, min(1, 50))
  // = 1. If max_k is 0, the inner min keeps it at 0.
  s.min_k = std::max(bounds.min_k, zero_k ? 0 : std::min(1, bounds.max_k));
  s.max_k = std::max(bounds.max_k, s.min_k);
  if (unit) {
    s.weights.min = s.weights.max = 1;
  } else {
    s.weights.min = clamp32(1, bounds.min_weight, bounds.max_weight);
    // Weights allowed from 1 to 1000 give 1 to 9, and from 10 to 100 give 10 to 18. The sum is
    // done in 64 bits so that a minimum near the 32-bit limit cannot overflow.
    s.weights.max = clamp32(std::int64_t{s.weights.min} + 8, s.weights.min, bounds.max_weight);
  }
  s.weights.unit = s.weights.min == 1 && s.weights.max == 1;
  return s;
}

// Draws up to budget random problems and returns the first sound kill after shrinking it. An
// unknown target or a spent budget gives nullopt.
std::optional<input::Problem> find_killer(std::string_view target, const input::SmallBounds& shape, const input::Bounds& bounds,
                                   Compare compare, std::uint64_t seed, std::uint64_t budget) {
  const Program* program = program_named(target);
  if (!program) return std::nullopt;
  // Drawn from k >= 0 and clamped into the shape's k.
  input::SmallBounds draw = shape;
  draw.min_k = 0;
  // Seeded by the caller, so another seed gives another series of candidates after an unconfirmed
  // one.
  input::Rng rng(seed);
  input::Problem p;
  std::vector<std::int32_t> order;
  // Serves both to accept a candidate and to steer the shrinking, so a smaller problem is held to
  // the same k range and the same full judgement. The range test comes first because it costs
  // almost nothing.
  const auto keeps = [&](const input::Problem& c) {
    return c.k >= shape.min_k && c.k <= shape.max_k && sound_kill(evaluate(c, bounds, compare), target);
  };
  for (std::uint64_t i = 0; i < budget; ++i) {
    stress::random_problem(rng, draw, p, order);
    p.k = std::clamp(p.k, shape.min_k, shape.max_k);
    // The reference and the target alone first: most candidates end here.
    const std::string text = input::to_text(p);
    if (same(outcome_in_memory(reference_program(), text), outcome_in_memory(*program, text), compare)) {
      continue;
    }
    // A difference alone is not enough: the reference may have failed, or another reference
    // program may disagree with it.
    if (!keeps(p)) continue;
    return stress::shrink(p, keeps, shape);
  }
  return std::nullopt;
}

namespace {

// The tests of the target's group: the shape of new tests follows them.
Report group_only(const Report& report, const std::string& group) {
  Report r;
  for (const TestRecord& t : report.tests) {
    // An empty group stands for the whole report. Just the tests are copied, which is all shape_of
    // reads.
    if (group.empty() || t.files.group == group) r.tests.push_back(t);
  }
  return r;
}

}  // namespace

FixResult fix(const Report& report, const package::Package& folder, const Options& options, const Runner& confirm,
              const std::string& group) {
  package::Target target = package::target_of(folder, options.bounds, group);
  FixResult result;
  std::vector<std::string> survivors;
  for (const ProgramVerdict& v : report.programs) {
    if (v.verdict == Verdict::survives) survivors.emplace_back(v.name);
  }
  const input::SmallBounds shape = shape_of(group_only(report, target.group), target.bounds);
  // Survivors not yet killed by an added test. If the test found for A also kills B, B leaves this
  // list, is skipped when its turn comes and is not reported as not found.
  std::vector<std::string> alive = survivors;
  constexpr std::uint64_t kBudget = 200000;
  for (const std::string& name : survivors) {
    if (std::find(alive.begin(), alive.end(), name) == alive.end()) continue;
    std::optional<input::Problem> found;
    // A few seeds: a test the executables do not confirm is set aside.
    for (std::uint64_t seed = 1; seed <= 3 && !found; ++seed) {
      found = find_killer(name, shape, target.bounds, options.compare, seed, kBudget);
      // A spent budget ends the attempts for this variant; the next seed is tried just when a
      // found test was not confirmed.
      if (!found) break;
      Report real;
      real.settings.compare = options.compare;
      real.settings.reference_limits = options.reference_limits;
      TestRecord t;
      t.files = {"new", "new.in", "new.ans", {}, false};
      const std::string text = input::to_text(*found);
      validate(t, text, target.bounds);
      // The search ran in memory; this repeats the runs with the caller's runner, and its outcomes
      // decide whether the test is added.
      for (const Program& p : hop::solvers::all_programs()) t.runs.push_back({.outcome = confirm(p, Input{text, {}})});
      if (const Outcome* ref = t.reference()) t.answer_bytes = ref->out;
      real.tests.push_back(std::move(t));
      judge(real);
      if (!sound_kill(real, name)) {
        found.reset();
        continue;
      }
      const std::vector<std::string> kills = kills_of(real, alive);
      // The reference pointer cannot be null here, as sound_kill has required it. The answer
      // stored with the test is thus the confirmed run's output.
      result.added.push_back(package::add_test(folder, target, text, real.tests.front().reference()->out, kills,
                                      "hopsuite audit --fix"));
      for (const std::string& k : kills) std::erase(alive, k);
    }
    if (!found) result.not_found.push_back(name);
  }
  return result;
}

// Audits just the added tests, joins their records to the report and judges the whole again, so
// the earlier runs are not repeated.
void merge_added(Report& report, const package::Package& folder, const FixResult& fixed, const Options& options,
                 const Runner& runner) {
  report.added = fixed.added;
  report.not_found = fixed.not_found;
  report.removed = fixed.removed;
  report.leftover_notes = fixed.leftover_notes;
  // With nothing added the runs are unchanged, so the verdicts already in the report still hold.
  if (fixed.added.empty()) return;
  package::Package added = folder;
  // The copy keeps the folder's other settings; its tests are replaced by the added ones.
  added.tests.clear();
  added.errors.clear();
  for (const package::Added& a : fixed.added) added.tests.push_back({a.name, a.input, a.answer, a.group, false});
  Report fresh = run_audit(added, options, runner);
  for (TestRecord& t : fresh.tests) report.tests.push_back(std::move(t));
  if (folder.layout == package::Layout::package) {
    // Sorted by plain byte order in this layout, where "10" precedes "2"; the other branch uses
    // the natural order.
    std::stable_sort(report.tests.begin(), report.tests.end(),
                     [](const TestRecord& a, const TestRecord& b) { return a.files.name < b.files.name; });
  } else {
    // As discover names them: two tests of one name each keep their file name.
    for (TestRecord& t : report.tests) {
      const auto same_name = [&](const TestRecord& o) { return o.files.name == t.files.name; };
      if (std::count_if(report.tests.begin(), report.tests.end(), same_name) > 1) t.files.name = t.files.input;
    }
    std::stable_sort(report.tests.begin(), report.tests.end(), [](const TestRecord& a, const TestRecord& b) {
      return package::natural_less(a.files.name, b.files.name);
    });
  }
  // Verdicts and the exit status still describe the report before the new tests; this brings them
  // up to date.
  judge(report);
}

}  // namespace hopsuite::audit
