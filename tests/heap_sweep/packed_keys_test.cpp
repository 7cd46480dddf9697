// The heap search's packed frontier keys at the edge of their 64 bits: when
// the check says a range fits, every extreme entry of it comes back intact
// and in order; and the answer of a search whose range misses the budget by
// one bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "solvers/heap/search.hpp"
#include "support/e2e.hpp"

namespace hop::test {
namespace {

using namespace hop::solvers::heap;

// Values low..high, hop counts 0..k, vertices 0..n-1.
template <class Value>
struct Range {
  Value low;
  Value high;
  std::int32_t k;
  std::int32_t n;
};

template <class Value>
std::string describe(const Range<Value>& r) {
  std::ostringstream s;
  s << "values " << r.low << ".." << r.high << ", k " << r.k << ", n " << r.n;
  return s.str();
}

int width(std::uint64_t x) { return static_cast<int>(std::bit_width(x)); }

// Bits the three fields need together; 64 is exactly the budget.
template <class Value>
int bits_needed(const Range<Value>& r) {
  const std::uint64_t span = static_cast<std::uint64_t>(r.high) - static_cast<std::uint64_t>(r.low);
  return std::max(1, width(span)) + width(static_cast<std::uint32_t>(r.k)) + width(static_cast<std::uint32_t>(r.n - 1));
}

// Empty when the range is fine: at the budget the check says yes, and
// whenever it says yes, every combination of lowest or highest value, hop 0
// or k and vertex 0 or n - 1 decodes to itself and the keys sort as the
// entries do. Otherwise what went wrong.
template <class Value>
std::string check(const Range<Value>& r) {
  const bool fits = PackedKeys<Value>::fits(r.low, r.high, r.k, r.n);
  if (bits_needed(r) <= 64 && !fits) return describe(r) + ": at the budget, but said not to fit";
  if (!fits) return "";
  const PackedKeys<Value> keys(r.low, r.k, r.n);
  std::vector<std::tuple<Value, std::size_t, std::int32_t>> entries;
  for (const Value d : {r.low, r.high}) {
    for (const std::size_t h : {std::size_t{0}, static_cast<std::size_t>(r.k)}) {
      for (const std::int32_t v : {0, r.n - 1}) entries.emplace_back(d, h, v);
    }
  }
  std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  std::uint64_t previous = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto [d, h, v] = entries[i];
    const std::uint64_t key = keys.make(d, h, v);
    std::ostringstream entry;
    entry << describe(r) << " (" << bits_needed(r) << " bits): entry (" << d << ", " << h << ", " << v << ") ";
    if (keys.value(key) != d || keys.h(key) != h || keys.v(key) != v) {
      entry << "comes back as (" << keys.value(key) << ", " << keys.h(key) << ", " << keys.v(key) << ")";
      return entry.str();
    }
    if (i > 0 && !(previous < key)) return entry.str() + "sorts before the entry below it";
    previous = key;
  }
  return "";
}

template <class Value>
void expect_all_fine(const std::vector<Range<Value>>& ranges) {
  std::size_t bad = 0;
  for (const Range<Value>& r : ranges) {
    const std::string problem = check(r);
    if (problem.empty()) continue;
    if (++bad <= 5) ADD_FAILURE() << problem;
  }
  EXPECT_EQ(bad, 0u) << "of " << ranges.size() << " ranges";
}

// The largest and the smallest number of b bits.
std::vector<std::uint64_t> extremes_of_width(int b) {
  if (b == 0) return {0};
  const std::uint64_t top = std::uint64_t{1} << (b - 1);
  return {top, top + (top - 1)};
}

// Every split of exactly 64 bits, and of 65, between the three fields, each
// field at the largest and at the smallest number of its width. Values are
// centred on 0 where the type allows, so negative and positive values both
// occur; vertices stop at n = 2^31 - 1.
template <class Value>
std::vector<Range<Value>> ranges_at_the_budget() {
  constexpr int kValueBits = 8 * static_cast<int>(sizeof(Value));
  std::vector<Range<Value>> all;
  for (const int total : {64, 65}) {
    for (int hop_bits = 0; hop_bits <= 31; ++hop_bits) {
      for (int vertex_bits = 0; vertex_bits <= 31; ++vertex_bits) {
        const int value_bits = total - hop_bits - vertex_bits;
        if (value_bits < 1 || value_bits > kValueBits) continue;
        std::vector<std::uint64_t> spans = extremes_of_width(value_bits);
        if (value_bits == 1) spans.push_back(0);
        for (const std::uint64_t span : spans) {
          const std::uint64_t below = span / 2 + span % 2;
          const auto low = static_cast<Value>(std::uint64_t{0} - below);
          const auto high = static_cast<Value>(std::uint64_t{0} - below + span);
          for (const std::uint64_t k : extremes_of_width(hop_bits)) {
            for (std::uint64_t last : extremes_of_width(vertex_bits)) {
              last = std::min<std::uint64_t>(last, 2147483646u);
              all.push_back({low, high, static_cast<std::int32_t>(k), static_cast<std::int32_t>(last + 1)});
            }
          }
        }
      }
    }
  }
  return all;
}

TEST(PackedKeys, EverySplitOfTheBudgetAndOfOneBitMoreRoundTripsWhenSaidToFit) {
  const auto bottleneck = ranges_at_the_budget<std::int32_t>();
  const auto total = ranges_at_the_budget<std::int64_t>();
  for (const auto& r : bottleneck) ASSERT_GE(bits_needed(r), 64) << describe(r);
  for (const auto& r : total) ASSERT_GE(bits_needed(r), 64) << describe(r);
  expect_all_fine(bottleneck);
  expect_all_fine(total);
}

// The ranges the searches build: bottlenecks 0..INF - 1 (30 bits), sums
// between k times the smallest and k times the largest weight.
TEST(PackedKeys, TheSearchesOwnRangesAtTheBudgetAndOneBitOver) {
  const std::int64_t wmin = -2147483647 - 1, wmax = 2147483647;
  expect_all_fine(std::vector<Range<std::int32_t>>{
      {0, INF - 1, (1 << 17) - 1, 1 << 17},        // 30 + 17 + 17
      {0, INF - 1, (1 << 17) - 1, (1 << 17) + 1},  // 30 + 17 + 18
      {0, INF - 1, 1 << 16, (1 << 18)},            // 30 + 17 + 18
      {0, INF - 1, 7, 2147483647},                 // 30 + 3 + 31
      {0, INF - 1, 15, 2147483647},                // 30 + 4 + 31
  });
  expect_all_fine(std::vector<Range<std::int64_t>>{
      {wmin * 1024, wmax * 1024, 1024, 2048},  // 42 + 11 + 11
      {wmin * 1024, wmax * 1024, 1024, 2049},  // 42 + 11 + 12
      {wmin * 1023, wmax * 1023, 1023, 4096},  // 42 + 10 + 12
      {wmin * 1023, wmax * 1023, 1023, 4097},  // 42 + 10 + 13
      {0, wmax * 1024, 1024, 4096},            // 41 + 11 + 12
      {0, wmax * 1024, 1024, 4097},            // 41 + 11 + 13
  });
}

// n = 2049 and k = 1024 with weights of both signs at the 32-bit ends: the
// packed sums would need one bit more than there is. A path of zero weights
// gives 0; the two extreme parallel edges lie off it.
TEST(PackedKeys, SumsOneBitPastTheBudgetAnswerExactly) {
  std::string input = "2049 1026 1024\n";
  for (int v = 1; v <= 1024; ++v) input += std::to_string(v) + " " + std::to_string(v + 1) + " 0\n";
  input += "2049 2048 -2147483648\n2049 2048 2147483647\n";
  expect_case(answer("hopheap-total", input, "0"));
}

}  // namespace
}  // namespace hop::test
