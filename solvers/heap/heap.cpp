// Best-first search over (hop count, vertex) states, one table row per hop
// count: hopheap and hopheap-bare take the largest weight of a walk,
// hopheap-total its sum. The search itself is heap/search.hpp. Cost: at
// most 1 + k x m frontier entries with weights of 0 or more, one frontier
// step each; memory the lists, the (k + 1) x n table and the frontier.
// Pinned by tests/heap_sweep/e2e_test.cpp, property_test.cpp and
// frontier_test.cpp.
#include "solvers/heap/search.hpp"
#include "solvers/solvers.hpp"

namespace hop::solvers {

namespace {

using namespace heap;

template <class Cost>
void run(Reader& in, Writer& out, LineEnd line_end) {
  const HeapInput p = read_heap_input(in);
  if (p.header.k >= p.header.n) return write_answer(out, -1, line_end);
  const auto best = search<Cost>(p).best;
  if (best == Cost::kNone) return write_answer(out, -1, line_end);
  write_answer(out, best, line_end);
}

}  // namespace

void hopheap(Reader& in, Writer& out) { run<Bottleneck>(in, out, LineEnd::yes); }

void hopheap_bare(Reader& in, Writer& out) { run<Bottleneck>(in, out, LineEnd::no); }

void hopheap_total(Reader& in, Writer& out) { run<Total>(in, out, LineEnd::no); }

}  // namespace hop::solvers
