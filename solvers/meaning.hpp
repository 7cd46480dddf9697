// What the table of programs means, in one place: when a relation between
// two programs applies to an input and when two outcomes agree under it, and
// what each method costs and how far it can go. The fuzz harness, the
// workbench (audit, hunt, killset) and the bench read these; tests/table
// fails on any `switch` over these enums elsewhere.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "solvers/programs.hpp"

namespace hop::solvers {

// ---------------------------------------------------------------------------
// Relations

// What is known about one input, as far as the relations ask. A caller that
// cannot tell a fact leaves it false, which never makes a relation apply.
struct InputFacts {
  bool in_model = false;      // header and every triple read; n >= 1, m >= 0, k >= 0, vertices 1..n
  std::int64_t n = 0;
  std::int64_t k = 0;
  bool acyclic = false;
  bool below_inf = false;     // every weight below INF
  bool nonnegative = false;   // every weight at least 0
  bool unit_weights = false;  // every weight 1 (also with no edges)
  bool increasing = false;    // every edge from a lower to a higher vertex number
};

// The first condition of `when` that the input fails, in words; empty when
// the relation applies.
constexpr std::string_view unmet(When when, const InputFacts& f) {
  if (when != When::always && !f.in_model) return "outside the data model";
  const bool acyclic = when == When::acyclic_model || when == When::unit_acyclic || when == When::unit_acyclic_hops;
  const bool unit = when == When::unit_acyclic || when == When::unit_acyclic_hops;
  const bool below_inf = when == When::acyclic_model || when == When::simple_paths_model || when == When::increasing_edges;
  const bool hops = when == When::unit_acyclic_hops || when == When::increasing_edges;
  const bool increasing = when == When::increasing_edges;
  if (acyclic && !f.acyclic) return "a directed cycle";
  if (below_inf && !f.below_inf) return "a weight of INF or more";
  if (unit && !f.unit_weights) return "weights not all 1";
  if (hops && f.k < 1) return "k = 0";
  if (increasing && !f.nonnegative) return "a negative weight";
  if (increasing && !f.increasing) return "an edge to a lower number";  // the index-order scan is then a topological scan
  return "";
}

constexpr bool applies(When when, const InputFacts& f) { return unmet(when, f).empty(); }

// Whether meeting `when` asks for unit weights (a program held only there is
// tested on unit weights).
constexpr bool asks_unit_weights(When when) {
  InputFacts all{true, 2, 1, true, true, true, true, true};
  all.unit_weights = false;
  return !applies(when, all);
}

// A program with a size limit is held to nothing beyond it, unless the
// hop-count guard answers at once.
constexpr bool within_limit(std::int64_t max_n, std::int64_t n, std::int64_t k) {
  return max_n == 0 || n <= max_n || k >= n;
}

// Whether the relation holds on the input: its condition applies and, unless
// it holds always, both programs are within their limits.
constexpr bool holds(const Relation& r, const InputFacts& f) {
  if (r.when == When::always) return true;
  const Program* a = find_program(r.program);
  const Program* b = find_program(r.with);
  return a && b && within_limit(a->max_n, f.n, f.k) && within_limit(b->max_n, f.n, f.k) && applies(r.when, f);
}

// The twins no test can tell apart: the relation holds on every input.
constexpr bool inseparable(const Relation& r) { return r.when == When::always; }
// The program differs from its twin only by the missing line end.
constexpr bool only_line_end(const Relation& r) { return r.agreement == Agreement::line_end_only; }
// The program's 1 stands for any answer of `with` other than -1.
constexpr bool answers_existence(Agreement how) { return how == Agreement::walk_exists; }

// An answer without its line end.
constexpr std::string_view digits_of(std::string_view answer) {
  return !answer.empty() && answer.back() == '\n' ? answer.substr(0, answer.size() - 1) : answer;
}

// The digits `program` must answer when `with` answered `with_digits`.
constexpr std::string_view implied_digits(Agreement how, std::string_view with_digits) {
  if (answers_existence(how)) return with_digits == "-1" ? "-1" : "1";
  return with_digits;
}

// One run's ending as the relations see it: the bytes written when it
// answered, else the reason it failed.
struct Said {
  bool answered = false;
  std::string_view text;
};

// Whether `mine` (of the relation's program) and `with` (of its `with`) agree.
constexpr bool agree(Agreement how, Said mine, Said with) {
  switch (how) {
    case Agreement::identical:
      return mine.answered == with.answered && mine.text == with.text;
    case Agreement::line_end_only:
      // The copy without line end runs the same computation: same answer
      // digits, or the same failure.
      if (mine.answered != with.answered) return false;
      if (!mine.answered) return mine.text == with.text;
      return with.text.size() == mine.text.size() + 1 && with.text.starts_with(mine.text) && with.text.back() == '\n';
    case Agreement::same_answer:
    case Agreement::walk_exists:
      return mine.answered && with.answered && digits_of(mine.text) == implied_digits(how, digits_of(with.text));
  }
  return false;
}

// ---------------------------------------------------------------------------
// Methods

// An input's size as the costs see it. The distinct counts are at most m,
// which a caller that does not know them gives.
struct Size {
  double n = 0;
  double m = 0;
  double k = 0;  // at least 0
  double distinct_weights = 0;
  double distinct_pairs = 0;
};
constexpr Size size_of(double n, double m, double k) { return {n, m, k, m, m}; }

namespace cost {
inline double lists(const Size& s) { return 24 * s.n + 8 * s.m; }  // no growth slack, 24 bytes a list header
inline double factorial(double x) {
  double f = 1;
  for (double i = 2; i <= x && f < 1e300; ++i) f *= i;
  return f;
}
}  // namespace cost

struct MethodTraits {
  Method method;
  std::string_view growth;                  // its steps as a formula, for people
  double (*steps)(const Size&);             // work on a complete input the guard lets through
  double (*bytes)(const Size&);             // the containers it is described with
  bool sized_by_header;                     // sizes containers by n (and m) before any triple
  bool refuses_negative_m;                  // fails on m < 0 before anything is sized
  bool hop_guard;                           // answers at once when k >= n
  std::int32_t refuses_n_above;             // fails at once beyond this n (0: never)
  bool negative_sums_reexpand;              // negative weights make it expand states again
  double bench_target;                      // time over the parse floor the bench aims at (0: none)
};

// One row per method, in the order of the enum.
inline constexpr MethodTraits kMethodTraits[] = {
    {Method::heap_bottleneck, "(k + 1) * (n + m)",  // (k + 1) x n table, frontier of hop states
     [](const Size& s) { return (s.k + 1) * (s.n + s.m); },
     [](const Size& s) { return cost::lists(s) + 4 * (s.k + 1) * s.n; }, true, false, true, 0, false, 13},
    {Method::heap_total, "(k + 1) * (n + m)",  // the same with 64-bit sums
     [](const Size& s) { return (s.k + 1) * (s.n + s.m); },
     [](const Size& s) { return cost::lists(s) + 8 * (s.k + 1) * s.n; }, true, false, true, 0, true, 18},
    {Method::sweep, "k * (n + m)",  // k passes over m edges, two rows of n
     [](const Size& s) { return s.k * (s.n + s.m); },
     [](const Size& s) { return 12 * s.m + 8 * s.n; }, false, true, true, 0, false, 3},
    {Method::threshold_topo, "32 * (n + m)",  // one probe per bisection step
     [](const Size& s) { return 32 * (s.n + s.m); },
     // Three edge arrays, lists, counts, order, distinct weights, depth table.
     [](const Size& s) { return 12 * s.m + cost::lists(s) + 4 * s.n * 3 + 4 * s.distinct_weights; }, true, true,
     false, 0, false, 4},
    {Method::threshold_index, "32 * (n + m)",  // the same without in-degrees
     [](const Size& s) { return 32 * (s.n + s.m); },
     // No counts: the scan order instead of the topological order.
     [](const Size& s) { return 12 * s.m + cost::lists(s) + 4 * s.n * 2 + 4 * s.distinct_weights; }, true, true,
     false, 0, false, 4},
    {Method::depth, "n + m",  // one pass
     [](const Size& s) { return s.n + s.m; },
     // Head lists, counts, order, depth table.
     [](const Size& s) { return 24 * s.n + 4 * s.m + 4 * s.n * 3; }, true, false, false, 0, false, 3.5},
    {Method::subset_table, "2^n * n",  // 2^n x n table
     [](const Size& s) { return std::ldexp(1.0, static_cast<int>(std::min(s.n, 1e4))) * s.n; },
     [](const Size& s) { return cost::lists(s) + std::ldexp(1.0, static_cast<int>(std::min(s.n, 1e4))) * s.n * 4; },
     true, false, true, 30, false, 0},
    {Method::orderings, "(n - 1)! * (n - 1)",  // (n - 1)! orderings against an ordered map
     [](const Size& s) { return s.n < 1 ? 0 : cost::factorial(s.n - 1) * (s.n - 1); },
     [](const Size& s) { return 48 * s.distinct_pairs + 4 * s.n; }, false, false, true, 0, false, 0},
    {Method::greedy_walk, "min(k, n) + m * log m",  // sorted lists, at most n steps of the walk
     [](const Size& s) { return std::min(s.k, s.n) + s.m * std::log2(s.m + 2); },
     [](const Size& s) { return cost::lists(s); }, true, false, false, 0, false, 2},
};

constexpr const MethodTraits& traits(Method method) { return kMethodTraits[static_cast<std::size_t>(method)]; }

// The largest n the method can finish (0: no limit): the table's max_n of
// its programs, which must all give the same.
constexpr std::int32_t max_n(Method method) {
  for (const Program& p : all_programs()) {
    if (p.method == method) return p.max_n;
  }
  return 0;
}

namespace meaning_checks {
constexpr bool traits_in_enum_order() {
  for (std::size_t i = 0; i < std::size(kMethodTraits); ++i) {
    if (static_cast<std::size_t>(kMethodTraits[i].method) != i) return false;
  }
  return true;
}
constexpr bool one_limit_per_method() {
  for (const Program& p : all_programs()) {
    if (p.max_n != max_n(p.method)) return false;
  }
  return true;
}
static_assert(traits_in_enum_order(), "kMethodTraits must list the methods in the order of the enum");
constexpr bool every_method_has_traits() {
  for (const Program& p : all_programs()) {
    if (static_cast<std::size_t>(p.method) >= std::size(kMethodTraits)) return false;
  }
  return true;
}
static_assert(every_method_has_traits(), "every method of programs.def needs a row of traits");
static_assert(one_limit_per_method(), "programs of one method must share their max_n in programs.def");
static_assert(asks_unit_weights(When::unit_acyclic) && !asks_unit_weights(When::acyclic_model));
}  // namespace meaning_checks

}  // namespace hop::solvers
