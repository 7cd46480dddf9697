// The reader against formatted stream extraction on the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "hop/contract.hpp"

namespace {

// Compares hop::Reader with an istringstream on the same text of three million integers. The text
// is generated once from a fixed seed, and both benchmarks fetch it before their timed loops. Each
// sums what it reads so the work cannot be dropped, and reports bytes for throughput.
const std::string& sample() {
  static const std::string text = [] {
    std::string s;
    std::uint64_t x = 88172645463325252ULL;
    for (int i = 0; i < 3000000; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      // The remainder fits in 32 bits before the subtraction, giving values from -1000000000 to
      // 999999999.
      s += std::to_string(static_cast<std::int32_t>(x % 2000000000) - 1000000000);
      s += (i % 3 == 2) ? '\n' : ' ';
    }
    return s;
  }();
  return text;
}

// Must not exceed the loop count in sample(), or the reads would run past the text.
constexpr int kNumbers = 3000000;

void BM_Reader(benchmark::State& state) {
  const std::string& text = sample();
  for (auto _ : state) {
    hop::Reader in(text);
    std::int64_t sum = 0;
    for (int i = 0; i < kNumbers; ++i) sum += in.next("x");
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Reader)->Unit(benchmark::kMillisecond);

void BM_FormattedExtraction(benchmark::State& state) {
  std::ios_base::sync_with_stdio(false);
  const std::string& text = sample();
  for (auto _ : state) {
    // Rebuilt each iteration to start at the first number again, so copying the text is timed too.
    std::istringstream in(text);
    std::int64_t sum = 0;
    int v = 0;
    for (int i = 0; i < kNumbers; ++i) {
      in >> v;
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_FormattedExtraction)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
