// Random testing of one program against hopheap, and the shrinking of a
// difference once one turns up.
#include "hopsuite/stress/hunt.hpp"

#include <algorithm>
#include <climits>

namespace hopsuite {

void random_problem(Rng& rng, const SmallBounds& b, Problem& p, std::vector<std::int32_t>& order) {
  p.n = static_cast<std::int32_t>(rng.between(std::max({1, b.min_n, b.min_k}), b.max_n));
  p.k = static_cast<std::int32_t>(rng.between(b.min_k, p.n));
  const auto n = static_cast<std::size_t>(p.n);
  order.resize(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::int32_t>(i) + 1;
  rng.shuffle(order);
  const auto m = p.n == 1 ? 0 : static_cast<std::size_t>(rng.between(0, b.max_m));
  p.edges.resize(m);
  for (Triple& e : p.edges) {
    auto i = static_cast<std::size_t>(rng.below(n));
    auto j = static_cast<std::size_t>(rng.below(n - 1));
    if (j >= i) ++j;
    if (i > j) std::swap(i, j);
    e.u = order[i];
    e.v = order[j];
    e.w = b.weights.draw(rng);
  }
}

CostCap cost_cap(std::string_view program) {
  const Program* p = program_named(program);
  const std::int32_t limit = p ? hop::solvers::max_n(p->method) : 0;
  if (limit == 0) return {INT32_MAX, ""};  // polynomial in n, and the tests are small
  // A test within its budget, at most the table's limit.
  constexpr double kTestSteps = 1 << 25;
  const hop::solvers::MethodTraits& method = hop::solvers::traits(p->method);
  std::int32_t n = limit;
  while (n > 1 && method.steps(hop::solvers::size_of(n, 0, 0)) > kTestSteps) --n;
  return {n, method.growth};
}

Hunt::Hunt(const Judge& judge, const HuntOptions& options)
    : judge_(judge), options_(options), rng_(options.seed) {}

Hunt::Hunt(const Judge& judge, RunJudged run, const HuntOptions& options)
    : judge_(judge), run_(std::move(run)), options_(options), rng_(options.seed) {}

bool Hunt::step() {
  ++tests_;
  random_problem(rng_, options_.bounds, problem_, order_);
  // A k above max_k drawn again within it; with no max_k the draws stay as they were.
  if (problem_.k > options_.bounds.max_k) {
    problem_.k = static_cast<std::int32_t>(rng_.between(options_.bounds.min_k, options_.bounds.max_k));
  }
  return differs(problem_);
}

bool Hunt::differs(const Problem& p, Outcome* reference, Outcome* got) {
  text_.clear();
  append_text(text_, p);
  const Outcome r = outcome_in_memory(reference_program(), text_);
  if (run_) return differs_outside(r, reference, got);
  // One of the fifteen in memory: the hot path of a hunt.
  const Outcome g = outcome_in_memory(judge_.target(), text_);
  if (reference) *reference = r;
  if (got) *got = g;
  return judge_.differs(r, g);
}

bool Hunt::differs_outside(const Outcome& r, Outcome* reference, Outcome* got) {
  const std::optional<Outcome> g = run_(text_);
  if (!g) return false;
  if (reference) *reference = r;
  if (got) *got = *g;
  if (!judge_.differs(r, *g)) return false;
  seen_ = text_;
  seen_reference_ = r;
  seen_got_ = *g;
  return true;
}

bool Hunt::recalled(const Problem& p, Outcome* reference, Outcome* got) {
  // In memory the same input always gives the same outcomes.
  if (!run_ || to_text(p) != seen_) return differs(p, reference, got);
  *reference = seen_reference_;
  *got = seen_got_;
  return true;
}

Problem Hunt::shrunk(const Problem& p, const std::function<bool()>& stop) {
  return shrink(p, [this, &stop](const Problem& c) { return !stop() && differs(c); }, options_.bounds);
}

}  // namespace hopsuite
