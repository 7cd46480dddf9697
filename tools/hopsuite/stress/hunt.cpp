// Random testing of one program against hopheap, and the shrinking of a
// difference once one turns up, and its confirmation through the executables.
#include "hopsuite/stress/hunt.hpp"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include "hopsuite/core/executables.hpp"
#include "hopsuite/core/text.hpp"

namespace hopsuite::stress {

void random_problem(input::Rng& rng, const input::SmallBounds& b, input::Problem& p, std::vector<std::int32_t>& order) {
  p.n = static_cast<std::int32_t>(rng.between(std::max({1, b.min_n, b.min_k}), b.max_n));
  p.k = static_cast<std::int32_t>(rng.between(b.min_k, p.n));
  const auto n = static_cast<std::size_t>(p.n);
  order.resize(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::int32_t>(i) + 1;
  rng.shuffle(order);
  const auto m = p.n == 1 ? 0 : static_cast<std::size_t>(rng.between(0, b.max_m));
  p.edges.resize(m);
  for (input::Triple& e : p.edges) {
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

void Hunt::draw(input::Problem& p) {
  if (!ahead_.empty()) {
    p = std::move(ahead_.front());
    ahead_.pop_front();
    return;
  }
  random_problem(rng_, options_.bounds, p, order_);
  // A k above max_k drawn again within it; with no max_k the draws stay as they were.
  if (p.k > options_.bounds.max_k) {
    p.k = static_cast<std::int32_t>(rng_.between(options_.bounds.min_k, options_.bounds.max_k));
  }
}

bool Hunt::step() {
  ++tests_;
  draw(problem_);
  return differs(problem_);
}

bool Hunt::search(std::uint64_t max_tests, unsigned workers, const std::function<bool()>& stop,
                  const std::function<void(std::uint64_t)>& tick) {
  // In memory a test takes microseconds: threads would cost more than they give.
  if (run_) return search_in_parallel(max_tests, std::max(1u, workers), stop, tick);
  while (tests_ < max_tests && !stop()) {
    if (step()) return true;
    tick(tests_);
  }
  return false;
}

// Workers draw the tests in turn and run them; this thread looks at them in
// their order and compares them with hopheap's answers. Workers stay at most
// a few tests ahead of the one looked at, so a slow test holds back only so
// much.
bool Hunt::search_in_parallel(std::uint64_t max_tests, unsigned workers, const std::function<bool()>& stop,
                              const std::function<void(std::uint64_t)>& tick) {
  struct Pending {
    input::Problem problem;
    std::string text;
    std::optional<Outcome> got;  // none: the caller's deadline cut the run short
    bool done = false;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::uint64_t, Pending> pending;  // by test number; nodes stay put
  std::uint64_t next = tests_ + 1, looked = tests_;
  const std::uint64_t ahead = 4 * std::uint64_t{workers};
  bool halt = false;
  // A run that threw stops the drawing; the tests before it are still looked at.
  std::exception_ptr failed;
  std::uint64_t failed_at = UINT64_MAX;

  const auto work = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return halt || failed || next > max_tests || next <= looked + ahead; });
      if (halt || failed || next > max_tests) return;
      const std::uint64_t number = next++;
      Pending& p = pending[number];
      draw(p.problem);  // in seed order, under the lock
      input::append_text(p.text, p.problem);
      lock.unlock();
      std::optional<Outcome> got;
      std::exception_ptr error;
      try {
        got = run_(p.text);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      if (error && number < failed_at) {
        failed = error;
        failed_at = number;
      }
      p.got = std::move(got);
      p.done = true;
      changed.notify_all();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w) pool.emplace_back(work);

  bool found = false;
  {
    std::unique_lock lock(mutex);
    while (looked < max_tests && looked + 1 < failed_at && !stop()) {
      const auto it = pending.find(looked + 1);
      if (it == pending.end() || !it->second.done) {
        // Woken by a test done, or now and then to look at the clock.
        changed.wait_for(lock, std::chrono::milliseconds(50));
        continue;
      }
      Pending& p = it->second;
      if (!p.got) break;  // the deadline came: this test and those after it say nothing
      ++looked;
      text_ = std::move(p.text);
      const Outcome reference = outcome_in_memory(reference_program(), text_);
      if (differs_outside(reference, *p.got)) {
        problem_ = std::move(p.problem);
        found = true;
        break;
      }
      pending.erase(it);
      changed.notify_all();  // room for one more ahead
      lock.unlock();
      tick(looked);
      lock.lock();
    }
    halt = true;
  }
  changed.notify_all();
  for (std::thread& t : pool) t.join();
  tests_ = looked;
  // The tests drawn but not looked at come first in a later search.
  std::deque<input::Problem> rest;
  for (auto& [number, p] : pending) {
    if (number > looked) rest.push_back(std::move(p.problem));
  }
  for (input::Problem& p : ahead_) rest.push_back(std::move(p));
  ahead_ = std::move(rest);
  if (failed && !found && looked + 1 == failed_at) std::rethrow_exception(failed);
  return found;
}

bool Hunt::differs(const input::Problem& p, Outcome* reference, Outcome* got) {
  text_.clear();
  input::append_text(text_, p);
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
  return differs_outside(r, *g);
}

bool Hunt::differs_outside(const Outcome& r, const Outcome& g) {
  if (!judge_.differs(r, g)) return false;
  seen_ = text_;
  seen_reference_ = r;
  seen_got_ = g;
  return true;
}

bool Hunt::recalled(const input::Problem& p, Outcome* reference, Outcome* got) {
  // In memory the same input always gives the same outcomes.
  if (!run_ || input::to_text(p) != seen_) return differs(p, reference, got);
  *reference = seen_reference_;
  *got = seen_got_;
  return true;
}

input::Problem Hunt::shrunk(const input::Problem& p, const std::function<bool()>& stop) {
  return shrink(p, [this, &stop](const input::Problem& c) { return !stop() && differs(c); }, options_.bounds);
}

std::string shown_outcome(const Outcome& o) {
  if (o.ok()) return escaped(o.out);
  return o.kind == OutcomeKind::failure ? "failed: " + o.reason
                                        : std::string(outcome_name(o.kind)) + ": " + o.reason;
}

std::string confirm_executables(const std::string& bin, const std::vector<ExpectedRun>& runs, const std::string& input,
                                std::chrono::steady_clock::time_point deadline) {
  std::string trouble;
  for (const auto& [p, expect] : runs) {
    const std::string exe = executable_path(bin, p->name);
    if (!is_executable_file(exe)) {
      trouble += "  " + std::string(p->name) + " not found in " + bin +
                 " (build it, name its folder with --bin, or use --no-confirm)\n";
      continue;
    }
    // All runs share one deadline.
    Limits limits;
    limits.seconds = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (limits.seconds <= 0.001) {
      trouble += "  no time was left within --seconds to run " + std::string(p->name) + "\n";
      continue;
    }
    const Outcome real = run_supervised(exe, p->name, input, limits);
    if (real.ok() != expect->ok() || real.out != expect->out) {
      trouble += "  the executable " + std::string(p->name) + " wrote " + shown_outcome(real) +
                 ", in memory it wrote " + shown_outcome(*expect) + "\n";
    }
  }
  return trouble;
}

}  // namespace hopsuite::stress
