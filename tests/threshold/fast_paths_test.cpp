// The threshold search's fast paths against the plain ones: the weight sort
// against std::sort, and the flat per-arc probe against the scan row by row.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "support/graphs.hpp"
#include "solvers/threshold/frame.hpp"
#include "solvers/threshold/settings.hpp"
#include "solvers/threshold/sort.hpp"

namespace hop::test {
namespace {

using namespace hop::solvers::threshold;

// Random values from a range that is sometimes tiny (many copies), with the
// patterns that break naive quicksorts: sorted, reversed, all equal.
RC_GTEST_PROP(WeightSort, SortsAsStdSortDoes, ()) {
  const auto size = *rc::gen::inRange<std::size_t>(0, 3000);
  const auto spread = *rc::gen::element<std::int64_t>(1, 2, 5, 100, std::int64_t{1} << 32);
  const std::int64_t low = std::numeric_limits<std::int32_t>::min();
  std::vector<std::int32_t> v(size);
  for (auto& x : v) {
    x = static_cast<std::int32_t>(low + *rc::gen::inRange<std::int64_t>(0, spread) *
                                            (spread < 1000 ? (std::int64_t{1} << 32) / 1000 : 1));
  }
  switch (*rc::gen::inRange(0, 4)) {
    case 1: std::sort(v.begin(), v.end()); break;
    case 2: std::sort(v.rbegin(), v.rend()); break;
    case 3: std::fill(v.begin(), v.end(), v.empty() ? 0 : v[0]); break;
    default: break;
  }
  std::vector<std::int32_t> want = v;
  std::sort(want.begin(), want.end());
  sort_weights(v.data(), v.data() + v.size());
  RC_ASSERT(v == want);
}

TEST(WeightSort, LargeInputsWithFewDistinctValues) {
  std::vector<std::int32_t> v(200000);
  std::uint64_t x = 12345;
  for (auto& e : v) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    e = static_cast<std::int32_t>((x >> 33) % 3) - 1;
  }
  std::vector<std::int32_t> want = v;
  std::sort(want.begin(), want.end());
  sort_weights(v.data(), v.data() + v.size());
  EXPECT_EQ(v, want);
}

// The heapsort fallback where it can start: on the whole range at depth 0,
// on the sides of one or two partitions at depths 1 and 2, with and without
// a known lower bound before the range.
TEST(WeightSort, DepthLimitFallbackSortsTheRangeItIsGiven) {
  std::uint64_t x = 987654321;
  const auto random = [&x] {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::int32_t>(x >> 32);
  };
  struct Pattern {
    const char* name;
    std::int32_t (*at)(std::int32_t i, std::int32_t size, std::int32_t r);
  };
  const std::vector<Pattern> patterns = {
      {"descending", [](std::int32_t i, std::int32_t size, std::int32_t) { return size - i; }},
      {"ascending", [](std::int32_t i, std::int32_t, std::int32_t) { return i; }},
      {"random", [](std::int32_t, std::int32_t, std::int32_t r) { return r; }},
      {"three values", [](std::int32_t, std::int32_t, std::int32_t r) { return r % 3; }},
      {"organ pipe", [](std::int32_t i, std::int32_t size, std::int32_t) { return std::min(i, size - i); }},
      {"all equal", [](std::int32_t, std::int32_t, std::int32_t) { return 7; }},
  };
  for (const Pattern& pattern : patterns) {
    for (const std::int32_t size : {25, 26, 60, 2797}) {
      std::vector<std::int32_t> base(static_cast<std::size_t>(size));
      for (std::int32_t i = 0; i < size; ++i) base[static_cast<std::size_t>(i)] = pattern.at(i, size, random());
      std::vector<std::int32_t> want = base;
      std::sort(want.begin(), want.end());
      for (const int depth : {0, 1, 2}) {
        for (const bool bounded : {false, true}) {
          SCOPED_TRACE(std::string(pattern.name) + ", size " + std::to_string(size) + ", depth " +
                       std::to_string(depth) + (bounded ? ", bounded" : ""));
          std::vector<std::int32_t> v = base;
          solvers::threshold::detail::introsort(v.data(), v.data() + v.size(), depth, bounded, want.front());
          EXPECT_EQ(v, want);
        }
      }
    }
  }
}

// Every probe of the two programs whose gate admits every vertex, at every
// distinct weight (and just outside them): flat and row by row agree, table
// included.
template <ProbeSettings S>
void expect_flat_probe_matches(const TestGraph& g) {
  const std::string input = to_input(g);
  Reader in(input);
  const solvers::threshold::ProbeGraph graph = solvers::threshold::detail::read_graph<S.scan_order>(in, true);
  std::vector<std::int32_t> thresholds(graph.weight.begin(), graph.weight.end());
  thresholds.push_back(std::numeric_limits<std::int32_t>::min());
  for (const std::int32_t w : std::vector<std::int32_t>(thresholds)) {
    if (w > std::numeric_limits<std::int32_t>::min()) thresholds.push_back(w - 1);
  }
  std::vector<std::int32_t> flat(static_cast<std::size_t>(graph.n)), rows(flat.size());
  for (const std::int32_t t : thresholds) {
    RC_ASSERT((solvers::threshold::detail::probe<S, true>(graph, flat, t)) ==
              (solvers::threshold::detail::probe<S, false>(graph, rows, t)));
    RC_ASSERT(flat == rows);
  }
}

RC_GTEST_PROP(FlatProbe, MatchesTheScanRowByRow, ()) {
  GraphShape shape;
  shape.max_n = 8;
  shape.max_m = 20;
  shape.min_k = -2;
  shape.max_k = 8;
  shape.acyclic = *rc::gen::arbitrary<bool>();
  const TestGraph g = *gen_graph(shape);
  expect_flat_probe_matches<settings::kAllSources>(g);
  expect_flat_probe_matches<settings::kBlankFill>(g);
}

}  // namespace
}  // namespace hop::test
