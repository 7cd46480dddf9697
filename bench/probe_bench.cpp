// One probe of the threshold search on a large acyclic graph, at the median
// distinct weight (about half the edges usable).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "solvers/threshold/frame.hpp"
#include "solvers/threshold/settings.hpp"

namespace {

using namespace hop::solvers::threshold;

// Measures one threshold probe under several settings on a single generated graph. The first
// benchmark to run builds the fixture, and later ones share it read-only, each with its own depth
// array. The weight count is reported as items per iteration, so the settings compare by
// throughput.
struct Fixture {
  ProbeGraph graph;
  std::int32_t threshold = 0;
  std::vector<std::int32_t> depth;
};

// n = 10^6, m = 3 * 10^6, edges forward along a shuffled hidden order.
const Fixture& fixture() {
  static const Fixture f = [] {
    const std::uint32_t n = 1000000, m = 3000000;
    // Xorshift needs a nonzero start, as a zero state would stay zero; the fixed seed repeats the
    // same graph in each run.
    std::uint64_t x = 0x9e3779b97f4a7c15ULL;
    auto below = [&](std::uint32_t bound) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      // Scales the top 32 bits into [0, bound) without a division: a top half of 2^31 with bound
      // 10 gives 5.
      return static_cast<std::uint32_t>((x >> 32) * bound >> 32);
    };
    std::vector<std::uint32_t> at(n);
    std::iota(at.begin(), at.end(), 1u);
    // The swap partner lies in 1..i and the loop stops before slot 0, so vertex 1 keeps the first
    // place.
    for (std::uint32_t i = n - 1; i > 1; --i) std::swap(at[i], at[1 + below(i)]);
    std::string text = std::to_string(n) + " " + std::to_string(m) + " 20\n";
    for (std::uint32_t i = 0; i < m; ++i) {
      // The first n - 1 edges give each position but the last an outgoing edge. Later tails stay
      // below n - 1 too, so the bound on the next line is at least 1.
      const std::uint32_t a = i < n - 1 ? i : below(n - 1);
      // The head is strictly later in the hidden order, which rules out cycles; for a = n - 2 it
      // can only be n - 1.
      const std::uint32_t b = a + 1 + below(n - 1 - a);
      text += std::to_string(at[a]) + " " + std::to_string(at[b]) + " " +
              std::to_string(1 + below(1000000000)) + "\n";
    }
    Fixture built;
    hop::Reader in(text);
    built.graph = detail::read_graph<ScanOrder::topological>(in, true);
    std::vector<std::int32_t> sorted(built.graph.weight.begin(), built.graph.weight.end());
    std::sort(sorted.begin(), sorted.end());
    built.threshold = sorted[sorted.size() / 2];
    built.depth.resize(n);
    return built;
  }();
  return f;
}

template <ProbeSettings S>
void BM_Probe(benchmark::State& state) {
  const Fixture& f = fixture();
  // The shared fixture is const, so the probe gets a private copy, allocated outside the timing
  // and not reset between iterations.
  std::vector<std::int32_t> depth(f.depth);
  for (auto _ : state) {
    benchmark::DoNotOptimize(detail::probe<S>(f.graph, depth, f.threshold));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(f.graph.weight.size()));
}
BENCHMARK_TEMPLATE(BM_Probe, settings::kCapped)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Probe, settings::kAllSources)->Unit(benchmark::kMillisecond);
// The same probe row by row instead of one flat loop over the arcs.
template <ProbeSettings S>
void BM_ProbeRows(benchmark::State& state) {
  const Fixture& f = fixture();
  std::vector<std::int32_t> depth(f.depth);
  for (auto _ : state) {
    benchmark::DoNotOptimize(detail::probe<S, false>(f.graph, depth, f.threshold));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(f.graph.weight.size()));
}
BENCHMARK_TEMPLATE(BM_ProbeRows, settings::kAllSources)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Probe, settings::kFewest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
