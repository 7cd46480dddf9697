// The heap search's fast frontiers (a radix heap for packed keys that only
// grow, a four-way heap otherwise; packed or record keys; prefetching)
// against the plain one: a binary heap of (value, hop, vertex) records, as
// the method is stated. Same entries taken out in the same order, same
// table, for both ways of combining costs.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <set>
#include <tuple>
#include <vector>

#include "support/graphs.hpp"
#include "solvers/heap/search.hpp"

namespace hop::test {
namespace {

using namespace hop::solvers::heap;

template <class Value>
using Taken = std::vector<std::tuple<Value, std::size_t, std::int32_t>>;

// The method as stated, with std::push_heap / std::pop_heap.
template <class Cost>
Taken<typename Cost::Value> plain_search(const HeapInput& p, std::vector<typename Cost::Value>& table) {
  using Value = typename Cost::Value;
  using Entry = std::tuple<Value, std::int32_t, std::int32_t>;
  const auto cols = static_cast<std::size_t>(p.header.n);
  std::vector<Entry> frontier{{0, 0, 0}};
  const auto later = [](const Entry& a, const Entry& b) { return a > b; };
  Taken<Value> taken;
  while (!frontier.empty()) {
    std::pop_heap(frontier.begin(), frontier.end(), later);
    const auto [d, h, v] = frontier.back();
    frontier.pop_back();
    taken.emplace_back(d, static_cast<std::size_t>(h), v);
    if (table[static_cast<std::size_t>(h) * cols + static_cast<std::size_t>(v)] < d) continue;
    if (h == p.header.k) continue;
    for (const Arc& a : p.out.of(v)) {
      const Value c = Cost::extend(d, a.weight);
      Value& slot = table[static_cast<std::size_t>(h + 1) * cols + static_cast<std::size_t>(a.to)];
      if (slot <= c) continue;
      slot = c;
      frontier.emplace_back(c, h + 1, a.to);
      std::push_heap(frontier.begin(), frontier.end(), later);
    }
  }
  return taken;
}

template <class Cost, class Keys>
void expect_same_as_plain(const HeapInput& p, const Keys& keys) {
  using Value = typename Cost::Value;
  const auto size = static_cast<std::size_t>(p.header.k + 1) * static_cast<std::size_t>(p.header.n);
  std::vector<Value> plain(size, Cost::kNone), fast(size, Cost::kNone);
  plain[0] = fast[0] = 0;
  const Taken<Value> want = plain_search<Cost>(p, plain);
  Taken<Value> got;
  const std::size_t peak = expand_all<Cost>(p, std::span<Value>(fast), keys,
                                            [&](Value d, std::size_t h, std::int32_t v) { got.emplace_back(d, h, v); });
  RC_ASSERT(got == want);
  RC_ASSERT(fast == plain);
  RC_ASSERT(peak >= 1u);
}

HeapInput input_of(const std::string& input) {
  Reader in(input);
  return read_heap_input(in);
}

RC_GTEST_PROP(HeapFrontier, TakesTheSameEntriesInTheSameOrderAsABinaryHeap, ()) {
  GraphShape shape;
  shape.max_n = 9;
  shape.max_m = 24;
  shape.min_w = -3;
  shape.max_w = 6;  // few distinct weights: many ties between values
  TestGraph g = *gen_graph(shape);
  if (g.k >= g.n) g.k = g.n - 1;
  const HeapInput p = input_of(to_input(g));
  expect_same_as_plain<Bottleneck>(p, PackedKeys<std::int32_t>(0, g.k, g.n));
  expect_same_as_plain<Bottleneck>(p, WideKeys<std::int32_t>{});
  const std::int64_t low = std::int64_t{-3} * g.k;
  expect_same_as_plain<Total>(p, PackedKeys<std::int64_t>(low, g.k, g.n));
  expect_same_as_plain<Total>(p, WideKeys<std::int64_t>{});
}

// Weights 0 to 2 on graphs large enough for long runs of equal values: the
// order then rests on the hop count and the vertex, and a zero weight
// pushes a key whose value equals the one just taken. Sums never fall
// here, so both ways of combining costs go through the radix heap.
RC_GTEST_PROP(HeapFrontier, TakesTheSameEntriesInTheSameOrderOnManyTies, ()) {
  GraphShape shape;
  shape.max_n = 60;
  shape.max_m = 400;
  shape.max_k = 59;
  shape.min_w = 0;
  shape.max_w = 2;
  shape.acyclic = *rc::gen::arbitrary<bool>();
  TestGraph g = *gen_graph(shape);
  if (g.k >= g.n) g.k = g.n - 1;
  const HeapInput p = input_of(to_input(g));
  RC_ASSERT(keys_only_grow<Total>(p));
  expect_same_as_plain<Bottleneck>(p, PackedKeys<std::int32_t>(0, g.k, g.n));
  expect_same_as_plain<Total>(p, PackedKeys<std::int64_t>(0, g.k, g.n));
}

// Keys never below the last one out, drawn over every bit width so they
// land in every bucket, some runs long enough to fill many chunks, with
// repeats: every pop is the smallest key held, and so is every peek; the
// keys it shows as next follow the smallest ones without a gap.
RC_GTEST_PROP(HeapFrontier, RadixHeapPopsTheSmallestKey, ()) {
  RadixHeap heap;
  std::multiset<std::uint64_t> model;
  std::uint64_t lowest = 0;  // the smallest key that may still be pushed
  const auto steps = *rc::gen::inRange(1, *rc::gen::element(300, 30000));
  const int widest = *rc::gen::inRange(0, 65);  // narrow: crowded buckets, many chunks each
  for (int i = 0; i < steps; ++i) {
    if (!model.empty() && *rc::gen::inRange(0, 3) == 0) {
      RC_ASSERT(heap.peek() == *model.begin());
      const std::uint64_t key = heap.pop();
      RC_ASSERT(key == *model.begin());
      model.erase(model.begin());
      lowest = key;
    } else {
      const int width = *rc::gen::inRange(0, widest + 1);
      const std::uint64_t spread = width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
      const std::uint64_t step = *rc::gen::arbitrary<std::uint64_t>() & spread;
      const std::uint64_t room = ~std::uint64_t{0} - lowest;  // keys lowest..max, less one
      const std::uint64_t key = lowest + (room == ~std::uint64_t{0} ? step : step % (room + 1));
      model.insert(key);
      heap.push(key);
    }
    RC_ASSERT(heap.size() == model.size());
    const std::span<const std::uint64_t> next = heap.next_keys();
    if (!next.empty()) {
      // Before them only copies of the smallest key.
      auto at = model.lower_bound(next.front());
      RC_ASSERT(std::all_of(model.begin(), at, [&](std::uint64_t key) { return key == *model.begin(); }));
      for (const std::uint64_t key : next) {
        RC_ASSERT(at != model.end());
        RC_ASSERT(*at++ == key);
      }
    }
  }
  while (!model.empty()) {
    RC_ASSERT(heap.pop() == *model.begin());
    model.erase(model.begin());
  }
  RC_ASSERT(heap.empty());
}

// Pushes and pops interleaved at random, keys unique: every pop is the
// smallest key held, and the runner-up is the second smallest.
RC_GTEST_PROP(HeapFrontier, FourWayHeapPopsTheSmallestKey, ()) {
  QuadHeap<std::uint64_t, PackedKeys<std::int32_t>::Less> heap{{}};
  std::set<std::uint64_t> model;
  const auto steps = *rc::gen::inRange(1, 300);
  for (int i = 0; i < steps; ++i) {
    if (!model.empty() && *rc::gen::inRange(0, 3) == 0) {
      RC_ASSERT(heap.top() == *model.begin());
      RC_ASSERT(heap.pop() == *model.begin());
      model.erase(model.begin());
    } else {
      const auto key = *rc::gen::inRange<std::uint64_t>(0, 1000);
      if (!model.insert(key).second) continue;
      heap.push(key);
    }
    RC_ASSERT(heap.size() == model.size());
    // The hint the search fetches ahead by: the key that is next after the top.
    if (!model.empty()) RC_ASSERT(heap.runner_up() == *std::next(model.begin(), model.size() >= 2 ? 1 : 0));
  }
}

TEST(HeapFrontier, PackedKeysKeepTheOrderAndRoundTripAtTheExtremes) {
  // Bottleneck: values 0..INF - 1, k and n near the 64-bit budget.
  const PackedKeys<std::int32_t> b(0, 1000, 1 << 20);
  const auto a = b.make(5, 2, (1 << 20) - 1), c = b.make(5, 3, 0), d = b.make(6, 0, 0);
  EXPECT_LT(a, c);
  EXPECT_LT(c, d);
  const auto top = b.make(INF - 1, 1000, 12345);
  EXPECT_EQ(b.value(top), INF - 1);
  EXPECT_EQ(b.h(top), 1000u);
  EXPECT_EQ(b.v(top), 12345);
  // Sums: negative values below positive ones.
  const std::int64_t low = std::int64_t{std::numeric_limits<std::int32_t>::min()} * 7;
  const PackedKeys<std::int64_t> t(low, 7, 9);
  EXPECT_LT(t.make(low, 7, 8), t.make(-1, 0, 0));
  EXPECT_LT(t.make(-1, 7, 8), t.make(0, 0, 0));
  EXPECT_EQ(t.value(t.make(low, 7, 8)), low);
  EXPECT_EQ(t.value(t.make(std::int64_t{INT32_MAX} * 7, 7, 8)), std::int64_t{INT32_MAX} * 7);
  // What does not fit takes the record keys.
  EXPECT_TRUE(PackedKeys<std::int32_t>::fits(0, INF - 1, (1 << 17) - 1, 1 << 17));
  EXPECT_FALSE(PackedKeys<std::int32_t>::fits(0, INF - 1, (1 << 17), (1 << 17) + 1));
  EXPECT_TRUE(PackedKeys<std::int64_t>::fits(0, 0, 0, 1));
}

}  // namespace
}  // namespace hop::test
