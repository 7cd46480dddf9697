// Random tests a second that hunt runs on one core: a random valid input of
// up to 8 vertices, hopheap and the program in memory, one comparison.
#include <benchmark/benchmark.h>

#include "hopsuite/stress/hunt.hpp"

namespace {

// Times a hunt against one named program, one step per benchmark iteration. The judge, the options
// and the hunt are set up once per run before the loop, so their cost stays out of the timing. The
// results are summed only to keep the steps' work in use, and the iteration count becomes the
// reported rate.
void BM_Hunt(benchmark::State& state, const char* program) {
  // The lookup's result is dereferenced at once, so each name registered below must be one that
  // program_named finds.
  const hopsuite::Judge judge(*hopsuite::program_named(program), hopsuite::Compare::exact);
  hopsuite::stress::HuntOptions options;
  options.bounds.weights.unit = hopsuite::held_on_unit_weights_only(program);
  hopsuite::stress::Hunt hunt(judge, options);
  std::uint64_t differed = 0;
  for (auto _ : state) differed += hunt.step();
  benchmark::DoNotOptimize(differed);
  // kIsRate divides by the measured time: 50000 iterations in 2 seconds show as 25000.
  state.counters["tests_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Hunt, hopheap_bare, "hopheap-bare");
BENCHMARK_CAPTURE(BM_Hunt, hopheap_total, "hopheap-total");
BENCHMARK_CAPTURE(BM_Hunt, hopsweep_bare, "hopsweep-bare");
BENCHMARK_CAPTURE(BM_Hunt, gatescan_capped, "gatescan-capped");
BENCHMARK_CAPTURE(BM_Hunt, gatescan_fewest, "gatescan-fewest");
BENCHMARK_CAPTURE(BM_Hunt, gatescan_allsources, "gatescan-allsources");
BENCHMARK_CAPTURE(BM_Hunt, gatescan_shortfall, "gatescan-shortfall");
BENCHMARK_CAPTURE(BM_Hunt, gatescan_blankfill, "gatescan-blankfill");
BENCHMARK_CAPTURE(BM_Hunt, gatescan_indexorder, "gatescan-indexorder");
BENCHMARK_CAPTURE(BM_Hunt, cheapfirst, "cheapfirst");
BENCHMARK_CAPTURE(BM_Hunt, hopsweep, "hopsweep");
BENCHMARK_CAPTURE(BM_Hunt, subsettable, "subsettable");
BENCHMARK_CAPTURE(BM_Hunt, lexorders, "lexorders");
BENCHMARK_CAPTURE(BM_Hunt, depthcheck, "depthcheck");

BENCHMARK_MAIN();
