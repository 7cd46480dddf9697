// Best-first search over (hop count, vertex) states, one table row per hop
// count. hopheap-total runs the same frame with 64-bit sums.
#include <algorithm>
#include <functional>
#include <vector>

#include "heap/search.hpp"
#include "solvers.hpp"

namespace hop::solvers {

namespace {

using namespace heap;

// k = -1 passes the guard but leaves the table without a row for hop 0.
void check_table_rows(std::int32_t k) {
  if (k == -1) throw Failure("k = -1 leaves the table without a row for hop count 0");
}

// Returns -1 when row k has no entry below INF.
std::int32_t bottleneck_search(const Problem& p) {
  const std::int32_t n = p.h.n, k = p.h.k;
  check_table_rows(k);
  const auto cols = static_cast<std::size_t>(n);
  std::vector<std::int32_t> table(table_entries(std::int64_t{k} + 1, n, sizeof(std::int32_t)), INF);
  table[0] = 0;
  if (PackedFrontier::fits(table.size())) {
    expand_all(p, table, PackedFrontier{cols});
  } else {
    expand_all(p, table, WideFrontier{cols});
  }
  const std::int32_t* last = table.data() + static_cast<std::size_t>(k) * cols;
  const std::int32_t best = *std::min_element(last, last + cols);
  return best == INF ? -1 : best;
}

void run_bottleneck(Reader& in, Writer& out, LineEnd line_end) {
  const Problem p = read_problem(in);
  if (p.h.k >= p.h.n) return write_answer(out, -1, line_end);
  write_answer(out, bottleneck_search(p), line_end);
}

}  // namespace

void hopheap(Reader& in, Writer& out) { run_bottleneck(in, out, LineEnd::yes); }

void hopheap_bare(Reader& in, Writer& out) { run_bottleneck(in, out, LineEnd::no); }

void hopheap_total(Reader& in, Writer& out) {
  const Problem p = read_problem(in);
  const std::int32_t n = p.h.n, k = p.h.k;
  if (k >= n) return write_answer(out, -1, LineEnd::no);
  check_table_rows(k);
  const auto cols = static_cast<std::size_t>(n);
  std::vector<std::int64_t> table(table_entries(std::int64_t{k} + 1, n, sizeof(std::int64_t)), INF64);
  table[0] = 0;
  std::vector<State<std::int64_t>> frontier{{0, 0, 0}};
  const Later<std::int64_t> later;
  while (!frontier.empty()) {
    std::pop_heap(frontier.begin(), frontier.end(), later);
    const auto [c, h, v] = frontier.back();
    frontier.pop_back();
    if (c > table[static_cast<std::size_t>(h) * cols + static_cast<std::size_t>(v)]) continue;
    if (h == k) continue;
    std::int64_t* next = table.data() + static_cast<std::size_t>(h + 1) * cols;
    for (const Arc& a : p.out.of(v)) {
      const std::int64_t s = c + a.weight;
      if (s >= next[a.to]) continue;
      next[a.to] = s;
      frontier.push_back({s, h + 1, a.to});
      std::push_heap(frontier.begin(), frontier.end(), later);
    }
  }
  const std::int64_t* last = table.data() + static_cast<std::size_t>(k) * cols;
  const std::int64_t best = *std::min_element(last, last + cols);
  if (best == INF64) return write_answer(out, -1, LineEnd::no);
  write_answer(out, best, LineEnd::no);
}

}  // namespace hop::solvers
