// Unit-weight depth check: the longest hop depth from vertex 1 along the
// topological order, compared with k. Weights are read and dropped.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "hop/adjacency.hpp"
#include "hop/topo_order.hpp"
#include "solvers.hpp"

namespace hop::solvers {

void depthcheck(Reader& in, Writer& out) {
  const Header h = read_header(in);
  AdjacencyBuilder<std::int32_t> heads(h.n);
  std::vector<std::int32_t> counts(size_from(h.n));
  heads.reserve(h.m);
  read_edges(in, h, [&](const Edge& e, std::int32_t i) {
    check_vertices(e, i, h.n);
    heads.add(e.from, e.to);
  });
  if (h.n == 0) throw Failure("n = 0 leaves no vertex 1 to count depths from");
  const Adjacency<std::int32_t> lists = std::move(heads).build();
  count_heads(counts, lists, [](std::int32_t v) { return v; });
  const std::vector<std::int32_t> order = topological_order(
      h.n, counts,
      [&](std::int32_t u, auto&& visit) {
        for (const std::int32_t v : lists.of(u)) visit(v);
      },
      lists.lookahead());

  const auto n = static_cast<std::size_t>(h.n);
  const auto depth = std::make_unique_for_overwrite<std::int32_t[]>(n);
  std::memset(depth.get(), 0xff, n * sizeof(std::int32_t));  // every entry -1
  depth[0] = 0;
  for (const std::int32_t u : order) {
    // u is in the order, so it has no self-loop and its depth is fixed here.
    const std::int32_t du = depth[static_cast<std::size_t>(u)];
    if (du < 0) continue;
    for (const std::int32_t v : lists.of(u)) {
      std::int32_t& dv = depth[static_cast<std::size_t>(v)];
      dv = std::max(du + 1, dv);
    }
  }
  const std::int32_t deepest = *std::max_element(depth.get(), depth.get() + n);
  write_answer(out, h.k <= deepest ? 1 : -1, LineEnd::yes);
}

}  // namespace hop::solvers
