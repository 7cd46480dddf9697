// Writes the large benchmark inputs, the same bytes on every machine.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

namespace {

struct SplitMix64 {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform enough for benchmark data: [0, bound).
  std::uint32_t below(std::uint32_t bound) {
    return static_cast<std::uint32_t>((next() >> 32) * bound >> 32);
  }
};

// An acyclic graph whose hidden topological order is a shuffle of the vertex
// numbers with vertex 1 first, so neither index order nor input order is
// topological.
void write_dag(const std::string& path, std::uint32_t n, std::uint32_t m, std::int32_t k,
               std::uint32_t max_weight, std::uint32_t max_span, std::uint64_t seed,
               bool unit = false) {
  SplitMix64 rng{seed};
  std::vector<std::uint32_t> vertex_at(n);
  std::iota(vertex_at.begin(), vertex_at.end(), 1u);
  for (std::uint32_t i = n - 1; i > 1; --i) std::swap(vertex_at[i], vertex_at[1 + rng.below(i)]);
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fprintf(f, "%u %u %d\n", n, m, k);
  for (std::uint32_t i = 0; i < m; ++i) {
    // The first n - 1 edges make every vertex reachable from vertex 1; the
    // span bounds how far ahead in the hidden order an edge may jump.
    const std::uint32_t a = (i < n - 1) ? i : rng.below(n - 1);
    const std::uint32_t span = 1 + rng.below(std::min<std::uint32_t>(n - 1 - a, max_span));
    const std::uint32_t b = a + span;
    const std::uint32_t w = 1 + rng.below(max_weight);
    std::fprintf(f, "%u %u %u\n", vertex_at[a], vertex_at[b], unit ? 1u : w);
  }
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  write_dag(dir + "/linear.in", 1000000, 3000000, 20, 1000000000, 1000000, 1);
  write_dag(dir + "/heap.in", 100000, 1000000, 30, 1000000, 5000, 2);
  // The same graph with every weight 1, the input depthcheck is built for.
  write_dag(dir + "/linear-unit.in", 1000000, 3000000, 20, 1000000000, 1000000, 1, true);
  write_dag(dir + "/subset.in", 22, 120, 21, 1000, 22, 3);
  write_dag(dir + "/lex.in", 11, 45, 6, 1000, 11, 4);
  // The second family: other k, weights with many ties where the first has
  // few, and deep narrow graphs (edges jump only a little way ahead) where
  // the first is shallow and wide.
  write_dag(dir + "/deep.in", 1000000, 3000000, 50, 100, 16, 5);
  write_dag(dir + "/heap-ties.in", 20000, 200000, 200, 10, 100, 7);
  write_dag(dir + "/deep-unit.in", 1000000, 3000000, 50, 100, 16, 5, true);
  write_dag(dir + "/subset-ties.in", 21, 300, 10, 4, 21, 6);
  write_dag(dir + "/lex-ties.in", 11, 110, 8, 3, 11, 8);
  return 0;
}
