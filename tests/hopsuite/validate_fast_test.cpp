// The validator's fast path against the detailed checker: it may give up on
// anything, but what it accepts the checker accepts with the same facts, and
// it does not give up on valid inputs in the usual forms.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "hopsuite/input/validate.hpp"

namespace {

namespace input = hopsuite::input;

// True about once in `times`, whatever the generation size.
bool once_in(int times) { return *rc::gen::weightedElement<bool>({{1, true}, {times - 1, false}}); }

using hopsuite::input::Bounds;
using hopsuite::input::Checked;

// A number as an input may spell it: mostly plain, sometimes with a plus
// sign, leading zeros or as "-0".
std::string spelled(std::int64_t v, bool odd_forms) {
  std::string s = std::to_string(v);
  if (!odd_forms) return s;
  switch (*rc::gen::inRange(0, 12)) {
    case 0: return v >= 0 ? "+" + s : s;
    case 1: return v >= 0 ? "0" + s : s;
    case 2: return v == 0 ? "-0" : s;
    case 3: return v >= 0 ? "00000000000" + s : s;
    case 4: return s + "x";
    default: return s;
  }
}

std::string gap(bool odd_forms, const char* usual) {
  if (!odd_forms) return usual;
  static const std::vector<std::string> gaps = {" ", "\n", "\t", "  ", "\r\n", " \n ", "\v"};
  return once_in(3) ? *rc::gen::elementOf(gaps) : std::string(usual);
}

struct Case {
  std::string text;
  bool usual = true;  // canonical layout, plain numbers: the fast path must not give up if valid
};

// Inputs near the data model's edges: vertices just out of range, weights
// at INF, self-loops, cycles, counts that do not match, trailing text.
Case an_input() {
  Case c;
  const bool odd = once_in(3);
  c.usual = !odd;
  const bool edgy = once_in(4);  // header values at or past the edges
  const int n = edgy ? *rc::gen::inRange(-1, 9) : *rc::gen::inRange(1, 9);
  const int m = edgy ? *rc::gen::inRange(-1, 14) : *rc::gen::inRange(0, 14);
  const int k = edgy ? *rc::gen::inRange(-1, 10) : *rc::gen::inRange(0, 10);
  const int written = std::max(0, m + (edgy ? *rc::gen::elementOf(std::vector<int>{0, -1, 1}) : 0));
  c.text = spelled(n, odd) + gap(odd, " ") + spelled(m, odd) + gap(odd, " ") + spelled(k, odd);
  // Acyclic by default (tail before head in a random order of the vertices).
  const bool forward_only = !once_in(4);
  for (int i = 0; i < written; ++i) {
    const int low = edgy ? 0 : 1, high = std::max(n, 1) + (edgy ? 2 : 1);
    std::int64_t u = *rc::gen::inRange(low, high);
    std::int64_t v = *rc::gen::inRange(low, high);
    if (forward_only && u > v) std::swap(u, v);
    if (forward_only && u == v && !once_in(4)) u > 1 ? --u : ++v;
    const std::int64_t w = edgy ? *rc::gen::elementOf(std::vector<std::int64_t>{
                                      1, 0, -7, 5, 1000000000, 1000000001, 2147483647, -2147483648, 2147483648})
                                : *rc::gen::elementOf(std::vector<std::int64_t>{1, 1, 1, 2, 5});
    c.text += gap(odd, "\n") + spelled(u, odd) + gap(odd, " ") + spelled(v, odd) + gap(odd, " ") + spelled(w, odd);
  }
  c.text += edgy ? *rc::gen::elementOf(std::vector<std::string>{"\n", "", "\n\n", " ", "\n7"}) : "\n";
  return c;
}

input::Bounds some_bounds() {
  input::Bounds b;
  b.strict = *rc::gen::arbitrary<bool>();
  b.allow_cycles = once_in(6);
  if (once_in(8)) b.max_n = *rc::gen::inRange(1, 9);
  if (once_in(8)) b.max_m = *rc::gen::inRange(0, 14);
  if (once_in(8)) b.min_k = *rc::gen::inRange(0, 4);
  if (once_in(8)) b.max_k = *rc::gen::inRange(b.min_k, 10);
  if (once_in(8)) b.min_weight = *rc::gen::inRange(-3, 2);
  if (once_in(8)) b.max_weight = *rc::gen::inRange(b.min_weight, 6);
  return b;
}

RC_GTEST_PROP(ValidateFast, AcceptsOnlyWhatTheCheckerAcceptsWithTheSameFacts, ()) {
  const Case c = an_input();
  const input::Bounds b = some_bounds();
  const input::Checked slow = hopsuite::input::check_in_detail(c.text, b);
  const auto fast = hopsuite::input::check_valid_fast(c.text, b);
  RC_TAG(fast ? "fast" : "gave up", slow.valid() ? "valid" : "invalid");
  if (fast) {
    RC_ASSERT(slow.valid());
    RC_ASSERT(fast->valid());
    RC_ASSERT(fast->n == slow.n);
    RC_ASSERT(fast->m == slow.m);
    RC_ASSERT(fast->k == slow.k);
    RC_ASSERT(fast->unit_weights == slow.unit_weights);
    RC_ASSERT(fast->min_weight == slow.min_weight);
    RC_ASSERT(fast->max_weight == slow.max_weight);
    RC_ASSERT(fast->problem.has_value());
    RC_ASSERT(fast->problem->n == slow.problem->n);
    RC_ASSERT(fast->problem->k == slow.problem->k);
    RC_ASSERT(fast->problem->edges.size() == slow.problem->edges.size());
    for (std::size_t i = 0; i < fast->problem->edges.size(); ++i) {
      const auto &a = fast->problem->edges[i], &e = slow.problem->edges[i];
      RC_ASSERT(a.u == e.u && a.v == e.v && a.w == e.w);
    }
    // Without the problem, the same facts.
    const auto lean = hopsuite::input::check_valid_fast(c.text, b, false);
    RC_ASSERT(lean && !lean->problem && lean->unit_weights == slow.unit_weights);
    RC_ASSERT(lean->min_weight == slow.min_weight && lean->max_weight == slow.max_weight);
  } else if (slow.valid() && c.usual) {
    // A valid input in the canonical layout never needs the slow path.
    RC_FAIL("the fast path gave up on a valid input in the usual form:\n" + c.text);
  }
  // check_input is whichever answers, so it always agrees with the checker.
  const input::Checked both = hopsuite::input::check_input(c.text, b);
  RC_ASSERT(both.valid() == slow.valid());
  RC_ASSERT(both.total == slow.total);
  RC_ASSERT(both.min_weight == slow.min_weight && both.max_weight == slow.max_weight);
}

// The weight range is known once every triple parsed, valid or not, and
// both paths give the same one when the fast path answers.
TEST(ValidateFast, WeightRangeOfEveryTriple) {
  struct Row {
    const char* what;
    std::string text;
    std::optional<std::int32_t> low, high;
  };
  const std::vector<Row> rows = {
      {"one edge", "2 1 1\n1 2 7\n", 7, 7},
      {"extremes in the middle", "4 4 1\n1 2 3\n2 3 -2147483648\n3 4 1073741822\n1 4 0\n", -2147483648,
       1073741822},
      {"no edges", "3 0 1\n", std::nullopt, std::nullopt},
      {"a weight out of bounds still counts", "2 2 1\n1 2 2147483647\n1 2 -1\n", -1, 2147483647},
      {"a cycle", "2 2 1\n1 2 4\n2 1 9\n", 4, 9},
      {"text after the last triple", "2 1 1\n1 2 4\n x\n", 4, 4},
      {"a weight that is no number", "3 2 1\n1 2 4\n2 3 x\n", std::nullopt, std::nullopt},
      {"a tail that is no number", "3 2 1\n1 2 4\nx 3 5\n", std::nullopt, std::nullopt},
      {"fewer triples than m", "3 2 1\n1 2 4\n", std::nullopt, std::nullopt},
      {"m unreadable", "3 x 1\n1 2 4\n", std::nullopt, std::nullopt},
  };
  for (const Row& r : rows) {
    const input::Checked slow = hopsuite::input::check_in_detail(r.text);
    EXPECT_EQ(slow.min_weight, r.low) << r.what;
    EXPECT_EQ(slow.max_weight, r.high) << r.what;
    const input::Checked either = hopsuite::input::check_input(r.text);
    EXPECT_EQ(either.min_weight, r.low) << r.what;
    EXPECT_EQ(either.max_weight, r.high) << r.what;
    if (const auto fast = hopsuite::input::check_valid_fast(r.text, {}, false)) {
      EXPECT_EQ(fast->min_weight, r.low) << r.what;
      EXPECT_EQ(fast->max_weight, r.high) << r.what;
    }
  }
}

TEST(ValidateFast, GivesUpOnEveryKindOfDoubt) {
  struct Row {
    const char* what;
    std::string text;
    input::Bounds bounds;
    bool valid = false;  // what the checker says
  };
  input::Bounds strict;
  strict.strict = true;
  const std::vector<Row> rows = {
      {"a cycle", "3 3 2\n1 2 1\n2 3 1\n3 1 1\n", {}},
      {"a self-loop", "2 1 1\n2 2 1\n", {}},
      {"a vertex beyond n", "2 1 1\n1 3 1\n", {}},
      {"weight INF", "2 1 1\n1 2 " + std::to_string(hop::INF) + "\n", {}},
      {"a number beyond 32 bits", "2 1 1\n1 2 2147483648 \n", {}},
      {"fewer triples than m", "3 2 1\n1 2 1\n", {}},
      {"text after the last triple", "2 1 1\n1 2 1\n9\n", {}},
      {"a plus sign", "2 1 +1\n1 2 1\n", {}, true},
      {"eleven digits", "2 1 00000000001\n1 2 1\n", {}, true},
      {"a letter in a number", "2 1 1\n1 2 1x\n", {}},
      // Glued to the number before it, in the middle of the input: no separator, no number.
      {"a sign glued to a number mid-input", "3 2 1\n1 2-1\n2 3 1\n", {}},
      {"a plus glued to a number mid-input", "3 2 1\n1 2+1\n2 3 1\n", {}},
      {"a sign alone mid-input", "3 2 1\n1 2 -\n2 3 1\n", {}},
      {"n = 0", "0 0 0\n", {}},
      {"strict: two spaces", "2 1 1\n1  2 1\n", strict},
      {"strict: no final line end", "2 1 1\n1 2 1", strict},
      {"strict: a leading zero", "2 1 1\n01 2 1\n", strict},
      {"strict: -0", "2 1 1\n1 2 -0\n", strict},
      {"strict: CR LF", "2 1 1\r\n1 2 1\r\n", strict},
      {"m far beyond what the text holds", "2 2000000000 1\n1 2 1\n", {}},
  };
  for (const Row& r : rows) {
    EXPECT_FALSE(hopsuite::input::check_valid_fast(r.text, r.bounds).has_value()) << r.what;
    EXPECT_EQ(hopsuite::input::check_input(r.text, r.bounds).valid(), r.valid) << r.what;
  }
  // Loose layout is fine when not strict.
  EXPECT_TRUE(hopsuite::input::check_valid_fast("2 1 1\r\n1\t2  1").has_value());
}

}  // namespace
