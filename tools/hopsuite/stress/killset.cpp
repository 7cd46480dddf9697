// The kill set's model: judging a pool of random tests, the greedy cover
// of the variants, and the confirmation with the real executables.
#include "hopsuite/stress/killset.hpp"

#include <algorithm>
#include <bit>

#include "hopsuite/core/trouble.hpp"
#include "hopsuite/input/validate.hpp"
#include "hopsuite/stress/hunt.hpp"
#include "hopsuite/stress/shrink.hpp"

namespace hopsuite::stress {

namespace {

std::span<const Program> programs() { return hop::solvers::all_programs(); }

// Vertices plus edges: the measure by which greedy_cover breaks ties.
std::size_t size_of(const input::Problem& p) { return static_cast<std::size_t>(p.n) + p.edges.size(); }

}  // namespace

Mask bit_of(std::string_view program) {
  const auto all = programs();
  // A program's bit is its position in the registry, so masks and the outcomes vectors share one
  // index, and a Mask has room for 32 programs.
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].name == program) return Mask{1} << i;
  }
  return 0;
}

Mask variant_mask() {
  Mask m = 0;
  const auto all = programs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].role == Role::variant) m |= Mask{1} << i;
  }
  return m;
}

// Needs one outcome per program in registry order. The masks are cleared first, so a test can be
// judged again after its outcomes change, as confirm() does.
void judge(KillTest& t) {
  const auto all = programs();
  const Outcome& ref = t.outcomes[reference_index()];
  const InputFacts facts{t.problem.n, t.problem.k, input::unit_weights(t.problem)};
  t.token_kills = t.exact_kills = t.disagreeing = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Mask bit = Mask{1} << i;
    const Outcome& got = t.outcomes[i];
    // A reference solver is held to exact bytes, but of what expected_of() derives for it, not
    // always of hopheap's own output. Where exemption() gives a reason, its outcome is ignored.
    if (all[i].role == Role::reference) {
      const bool held = exemption(all[i].name, facts, ReferenceLimits{}).empty();
      if (held && !same(expected_of(all[i].name, ref), got, Compare::exact)) t.disagreeing |= bit;
      continue;
    }
    // Equal bytes give equal tokens, so every token kill is an exact kill as well; a variant that
    // differs only in layout sets just the exact bit.
    if (!same(ref, got, Compare::tokens)) t.token_kills |= bit;
    if (!same(ref, got, Compare::exact)) t.exact_kills |= bit;
  }
}

KillTest evaluate(const input::Problem& p) {
  KillTest t;
  t.problem = p;
  t.input = input::to_text(p);
  for (const Program& prog : programs()) t.outcomes.push_back(outcome_in_memory(prog, t.input));
  judge(t);
  return t;
}

// Every round credits at least one living variant and removes it from `alive`, so the loop ends.
// Variants that no usable test kills are simply left uncovered. If one test kills A and B and
// another B, C and D, the second is taken first with three, then the first is credited with A
// alone.
std::vector<Cover> greedy_cover(const std::vector<KillTest>& pool, Mask alive) {
  std::vector<Cover> chosen;
  for (;;) {
    std::size_t best = pool.size();
    int best_count = 0;
    for (std::size_t i = 0; i < pool.size(); ++i) {
      const KillTest& t = pool[i];
      if (t.disagreeing) continue;
      const int count = std::popcount(t.token_kills & alive);
      // The count > 0 condition guards pool[best]: until a test has been picked, best is
      // pool.size() and must not be used as an index. The strict size comparison leaves the
      // earlier test in place on a full tie.
      if (count > best_count ||
          (count == best_count && count > 0 && size_of(t.problem) < size_of(pool[best].problem))) {
        best = i;
        best_count = count;
      }
    }
    if (best == pool.size()) return chosen;
    const Mask credited = pool[best].token_kills & alive;
    alive &= ~credited;
    chosen.push_back({best, credited});
  }
}

void drop_redundant(std::vector<KillTest>& tests) {
  // Going backwards, an erase moves only tests already looked at. `others` is rebuilt from the
  // tests still present, so of two tests with equal kills one goes and the other stays.
  for (std::size_t i = tests.size(); i-- > 0;) {
    Mask others = 0;
    for (std::size_t j = 0; j < tests.size(); ++j) {
      if (j != i) others |= tests[j].token_kills;
    }
    if ((tests[i].token_kills & ~others) == 0) tests.erase(tests.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// The minimum over all programs, because evaluate() runs each of them on every test and the
// costliest one sets the limit.
std::int32_t kill_max_n() {
  std::int32_t n = INT32_MAX;
  for (const Program& p : programs()) n = std::min(n, cost_cap(p.name).max_n);
  return n;
}

input::SmallBounds kill_bounds(std::int32_t max_n) {
  input::SmallBounds b;
  b.max_n = max_n;
  b.max_m = 2 * max_n;
  b.min_k = 1;
  b.weights.unit = true;
  return b;
}

KillSet build_kill_set(const KillsetSettings& settings) {
  // A pool of random small acyclic tests. k is drawn from 0 up and then
  // lifted to min_k, as it always was: a seed keeps giving the same tests.
  input::SmallBounds draw = settings.bounds;
  draw.min_k = 0;
  input::Rng rng(settings.seed);
  KillSet set;
  std::vector<KillTest> pool;
  std::vector<std::int32_t> order;
  for (std::int32_t i = 0; i < settings.pool; ++i) {
    input::Problem p;
    random_problem(rng, draw, p, order);
    p.k = std::max(p.k, settings.bounds.min_k);
    pool.push_back(evaluate(p));
    // The count rises only for a test with a disagreement, since && stops before it otherwise; the
    // first five are kept as samples and the rest only counted.
    if (pool.back().disagreeing && set.fault_count++ < 5) set.faulty.push_back(pool.back());
  }
  for (const Cover& c : greedy_cover(pool, variant_mask())) {
    // The pool test meets this condition from the start, as shrink() requires: the cover skips
    // disagreeing tests and credits only variants the test kills. Shrinking may lose kills beyond
    // the credited ones, but those were credited to another chosen test, so the set as a whole
    // still covers them.
    const Mask want = c.credited;
    const auto keeps = [&](const input::Problem& candidate) {
      const KillTest t = evaluate(candidate);
      return t.disagreeing == 0 && (t.token_kills & want) == want;
    };
    set.tests.push_back(evaluate(shrink(pool[c.test].problem, keeps, settings.bounds)));
  }
  // Done after shrinking because a shrunk test can kill other variants than its pool test did,
  // which may make another test needless.
  drop_redundant(set.tests);
  return set;
}

std::vector<Mismatch> confirm(std::vector<KillTest>& tests, const RunProgram& run) {
  std::vector<Mismatch> mismatches;
  const auto all = programs();
  for (std::size_t j = 0; j < tests.size(); ++j) {
    KillTest& t = tests[j];
    for (std::size_t i = 0; i < all.size(); ++i) {
      Outcome real = run(all[i], t.input);
      // Compared before the in-memory outcome is overwritten, and `real` is copied into the
      // mismatch because the next line moves it away.
      if (!same(real, t.outcomes[i], Compare::exact)) mismatches.push_back({j, i, real, t.outcomes[i]});
      t.outcomes[i] = std::move(real);
    }
    // Judged once all outcomes of the test are replaced, so the reference and the programs
    // compared with it come from the same kind of run.
    judge(t);
  }
  return mismatches;
}

ConfirmedKillSet confirmed_kill_set(const KillsetSettings& settings, const RunProgram& run) {
  ConfirmedKillSet c{build_kill_set(settings), {}};
  if (c.set.tests.empty()) throw Trouble("no test kills any variant; is hopheap built?");
  for (const KillTest& t : c.set.tests) {
    if (!input::check_input(t.input).valid()) throw Trouble("internal: a chosen test is not valid");
  }
  // From here on the masks in c.set.tests describe the runs made through `run`, so
  // token_survivors() and disagreeing() on them report those.
  c.mismatches = confirm(c.set.tests, run);
  return c;
}

Mask token_survivors(const std::vector<KillTest>& tests) {
  Mask survivors = variant_mask();
  for (const KillTest& t : tests) survivors &= ~t.token_kills;
  return survivors;
}

Mask disagreeing(const std::vector<KillTest>& tests) {
  Mask mask = 0;
  for (const KillTest& t : tests) mask |= t.disagreeing;
  return mask;
}

}  // namespace hopsuite::stress
