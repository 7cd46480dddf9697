// Grouping per-vertex lists against a plain list of lists, and the large
// array allocator at the sizes where it maps memory of its own.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "hop/adjacency.hpp"
#include "hop/memory.hpp"

namespace hop {
namespace {

struct Item {
  std::int32_t to;
  std::int32_t tag;  // input position, so order is visible
  bool operator==(const Item&) const = default;
  bool operator<(const Item& o) const { return tag < o.tag; }
};

// Both ways of grouping against the plain model: the stable one keeps input
// order within each list, the in-place one keeps each list's items.
RC_GTEST_PROP(Adjacency, GroupingMatchesAListOfLists, ()) {
  // Up to 2^22 vertices, so that in-place grouping takes several digits.
  const auto n = *rc::gen::inRange<std::int32_t>(1, *rc::gen::element(40, 5000, 1 << 22));
  const auto m = *rc::gen::inRange<std::int32_t>(0, 3000);
  std::map<std::int32_t, std::vector<Item>> model;
  AdjacencyBuilder<Item> stable(n), any(n);
  stable.reserve(m);
  any.reserve(m);
  for (std::int32_t i = 0; i < m; ++i) {
    // Skewed tails: some long lists, many empty ones.
    const auto tail = *rc::gen::inRange<std::int32_t>(0, *rc::gen::inRange<std::int32_t>(1, n + 1));
    const Item item{*rc::gen::inRange<std::int32_t>(0, n), i};
    model[tail].push_back(item);
    stable.add(tail, item);
    any.add(tail, item);
  }
  const Adjacency<Item> in_order = std::move(stable).build();
  const Adjacency<Item> grouped = std::move(any).build_any_order();
  RC_ASSERT(in_order.items.size() == static_cast<std::size_t>(m));
  RC_ASSERT(grouped.items.size() == static_cast<std::size_t>(m));
  for (const auto& [u, want] : model) {
    const auto kept = in_order.of(u);
    RC_ASSERT(std::vector<Item>(kept.begin(), kept.end()) == want);
    auto got = std::vector<Item>(grouped.of(u).begin(), grouped.of(u).end());
    std::sort(got.begin(), got.end());
    RC_ASSERT(got == want);
  }
}

// In-place grouping where its digits end: n a power of two (the top digit
// full, or a second digit below it) and the tails within a few hundred of n,
// so the last buckets of each digit hold many items of several tails and
// must be grouped again.
RC_GTEST_PROP(Adjacency, InPlaceGroupingSeparatesTheLastVertices, ()) {
  const auto n = *rc::gen::element<std::int32_t>(1 << 12, 1 << 20);
  const auto near = *rc::gen::element<std::int32_t>(2, 3, 40, 600);
  const auto m = *rc::gen::inRange<std::int32_t>(100, 3000);
  std::map<std::int32_t, std::vector<Item>> model;
  AdjacencyBuilder<Item> any(n);
  any.reserve(m);
  // Draws at full size from the first test on: at small sizes every draw
  // would sit at the bottom of its range, all tails at n - 1 or 0.
  const auto draw = [](std::int32_t lo, std::int32_t hi) { return *rc::gen::resize(100, rc::gen::inRange(lo, hi)); };
  for (std::int32_t i = 0; i < m; ++i) {
    // Mostly near the end, some anywhere.
    const std::int32_t tail = draw(0, 8) == 0 ? draw(0, n) : n - 1 - draw(0, near);
    const Item item{*rc::gen::inRange<std::int32_t>(0, n), i};
    model[tail].push_back(item);
    any.add(tail, item);
  }
  const Adjacency<Item> grouped = std::move(any).build_any_order();
  RC_ASSERT(grouped.first.size() == static_cast<std::size_t>(n) + 1);
  RC_ASSERT(grouped.first.back() == static_cast<std::uint32_t>(m));
  for (const auto& [u, want] : model) {
    auto got = std::vector<Item>(grouped.of(u).begin(), grouped.of(u).end());
    std::sort(got.begin(), got.end());
    RC_ASSERT(got == want);
  }
}

TEST(Adjacency, ReserveIsCappedAndNeverNegative) {
  EXPECT_EQ(reserve_for(-5), 0u);
  EXPECT_EQ(reserve_for(1000), 1000u);
  EXPECT_EQ(reserve_for(2147483647), std::size_t{1} << 26);
}

// Arrays above and below the mapping threshold hold what is written, grow
// by copying, and start zeroed.
TEST(LargeArray, HoldsItsValuesAcrossGrowth) {
  Array<std::int32_t> a(10, 7);
  for (std::int32_t i = 0; i < 3000000; ++i) a.push_back(i);  // crosses 2 MiB, grows several times
  EXPECT_EQ(a[9], 7);
  EXPECT_EQ(a[10], 0);
  EXPECT_EQ(a.back(), 2999999);
  Array<std::int64_t> zeros(1 << 20);  // 8 MiB, mapped
  EXPECT_TRUE(std::all_of(zeros.begin(), zeros.end(), [](std::int64_t x) { return x == 0; }));
}

TEST(LargeArray, FailsCleanlyBeyondMemory) {
  EXPECT_THROW(Array<char>(std::size_t{1} << 60), std::bad_alloc);
}

}  // namespace
}  // namespace hop
