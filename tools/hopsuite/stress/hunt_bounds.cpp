// hunt's ranges: the cost caps and a target folder's bounds.
#include "hopsuite/stress/hunt_bounds.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "hopsuite/core/trouble.hpp"
#include "hopsuite/stress/hunt.hpp"

namespace hopsuite::stress {

namespace {

// "(NAME says)\n", built a piece at a time: GCC 12 warns falsely on the
// same chain of operator+ here.
std::string aside(std::string_view name, const std::string& says) {
  std::string s = "(";
  s.append(name);
  s += says;
  s += ")\n";
  return s;
}

}  // namespace

std::string settle_bounds(const Program* target, input::SmallBounds& b) {
  if (b.weights.min > b.weights.max) throw Trouble("--min-weight is above --max-weight");
  // Only the upper end is compared with INF: the check above has already placed the lower end at
  // or below it.
  if (b.weights.max >= hop::INF) {
    throw Trouble("--max-weight must stay below INF = 1073741823, or the inputs are not valid");
  }
  std::string notes;
  // Without a target the cap is INT32_MAX, which no max_n can exceed, so a setter's solution never
  // has its n lowered here.
  const CostCap cap = target ? cost_cap(target->name) : CostCap{INT32_MAX, ""};
  if (b.max_n > cap.max_n) {
    b.max_n = cap.max_n;
    notes += aside(target->name,
                   " costs " + std::string(cap.growth) + " steps a test: n is capped at " + std::to_string(cap.max_n));
  }
  // Checked after the cap, because capping can empty a range that was fine as asked: with min_n
  // 20, max_n 30 and a cap of 18, max_n is now 18 and the bounds are refused. min_k counts too,
  // since k never exceeds n.
  if (std::max(b.min_n, b.min_k) > b.max_n) {
    throw Trouble("--min-n and --min-k must not exceed the largest n, " + std::to_string(b.max_n) +
                  (b.max_n == cap.max_n ? " for " + std::string(target->name) : std::string()));
  }
  if (target && held_on_unit_weights_only(target->name) && !b.weights.unit) {
    b.weights.unit = true;
    notes += aside(target->name, " is held to unit weights only: every weight is 1");
  }
  return notes;
}

namespace {

std::string range(std::int64_t lo, std::int64_t hi) { return std::to_string(lo) + " to " + std::to_string(hi); }

}  // namespace

std::string fit_into(const input::Bounds& t, const std::string& where, bool weights_given, input::SmallBounds& b) {
  // Each upper bound can only fall and each lower bound only rise, so what was asked for is
  // narrowed and never widened.
  b.max_n = std::min(b.max_n, t.max_n);
  b.max_m = std::min(b.max_m, t.max_m);
  b.min_k = std::max(b.min_k, t.min_k);
  b.max_k = std::min(b.max_k, t.max_k);
  std::int32_t lo = std::max(b.weights.lowest(), t.min_weight);
  std::int32_t hi = std::min(b.weights.highest(), t.max_weight);
  // The two weight ranges do not meet: 1 to 9 asked for and 20 to 50 allowed give lo = 20 and hi =
  // 9.
  if (lo > hi) {
    if (weights_given) {
      throw Trouble("--into: the weights of " + where + " (" + range(t.min_weight, t.max_weight) +
                    ") leave none of the weights asked for (" + range(b.weights.lowest(), b.weights.highest()) + ")");
    }
    // Takes up to nine weights starting at 1, or at the allowed end nearest to 1: 20 to 50 gives
    // 20 to 28. The sum is made in 64 bits because lo + 8 could overflow near INT32_MAX.
    lo = std::clamp(1, t.min_weight, t.max_weight);
    hi = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{lo} + 8, lo, t.max_weight));
  }
  b.weights = {lo, hi, b.weights.unit || (lo == 1 && hi == 1)};
  if (b.min_k > b.max_k || std::max(b.min_n, b.min_k) > b.max_n) {
    throw Trouble("--into: the bounds of " + where + " with hunt's own leave no input to draw (n from " +
                  range(std::max(1, b.min_n), b.max_n) + ", k from " + range(b.min_k, b.max_k) + ")");
  }
  std::string s = "(new tests of " + where + " are drawn within its bounds: n up to " + std::to_string(b.max_n) +
                  ", m up to " + std::to_string(b.max_m) + ", k from " + std::to_string(b.min_k);
  // A max_k of INT32_MAX means no limit of its own, so n is the only ceiling to report.
  s += b.max_k < INT32_MAX ? " to " + std::to_string(b.max_k) : std::string(" up to n");
  return s + ", weights " + range(b.weights.lowest(), b.weights.highest()) + ")\n";
}

}  // namespace hopsuite::stress
