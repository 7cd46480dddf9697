// Hop-level sweep: two rows of n entries, every edge relaxed once per hop.
// Cost: k passes over the m edges and a row of n; memory the edge array and
// two rows. Pinned by tests/heap_sweep/e2e_test.cpp and property_test.cpp.
#include <algorithm>

#include "hop/adjacency.hpp"
#include "hop/memory.hpp"
#include "solvers/solvers.hpp"

namespace hop::solvers {

namespace {

// Records ahead of the one relaxed (12 bytes each).
constexpr std::size_t kAhead = 192;

std::int32_t sweep(const Header& header, const Array<Edge>& edges) {
  const auto cols = size_from(header.n);  // a negative n that passed the guard fails here
  if (header.n == 0) throw Failure("n = 0 leaves no start vertex for a negative k");
  for (std::size_t i = 0; i < edges.size(); ++i) {
    check_vertices(edges[i], static_cast<std::int32_t>(i), header.n);
  }
  Array<std::int32_t> cur(cols, INF), next(cols, INF);
  cur[0] = 0;
  for (std::int32_t pass = 0; pass < header.k; ++pass) {
    std::fill(next.begin(), next.end(), INF);
    std::int32_t* const to = next.data();
    const std::int32_t* const from = cur.data();
    const Edge* const all = edges.data();
    const std::size_t count = edges.size();
    for (std::size_t i = 0; i < count; ++i) {
      // The records stream past once per pass: fetched ahead without a
      // place in the outer caches, so they do not push out the two rows,
      // which every record hits at random.
      if (i + kAhead < count) __builtin_prefetch(all + i + kAhead, 0, 0);
      const Edge& e = all[i];
      // No test for an INF entry: the larger of INF and the weight is at
      // least INF, which never lowers an entry (entries never exceed INF).
      const std::int32_t a = from[e.from];
      const std::int32_t c = a < e.weight ? e.weight : a;
      std::int32_t& slot = to[e.to];
      slot = slot > c ? c : slot;
    }
    cur.swap(next);
  }
  const std::int32_t best = *std::min_element(cur.begin(), cur.end());
  return best == INF ? -1 : best;
}

void run(Reader& in, Writer& out, LineEnd line_end) {
  const Header header = read_header(in);
  Array<Edge> edges;
  edges.reserve(std::min(size_from(header.m), reserve_for(header.m)));  // a negative m fails here
  read_edges(in, header, [&](const Edge& e, std::int32_t) { edges.push_back(e); });
  // Out-of-range vertices are harmless here: the edges are never used.
  if (header.k >= header.n) return write_answer(out, -1, line_end);
  write_answer(out, sweep(header, edges), line_end);
}

}  // namespace

void hopsweep(Reader& in, Writer& out) { run(in, out, LineEnd::yes); }

void hopsweep_bare(Reader& in, Writer& out) { run(in, out, LineEnd::no); }

}  // namespace hop::solvers
