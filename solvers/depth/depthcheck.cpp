// Unit-weight depth check: the longest hop depth from vertex 1 along the
// topological order, compared with k. Weights are read and dropped. Cost:
// time and memory n + m. Pinned by tests/depth/e2e_test.cpp and
// tests/depth/property_test.cpp.
#include <algorithm>

#include "hop/adjacency.hpp"
#include "hop/memory.hpp"
#include "hop/topo_order.hpp"
#include "solvers/solvers.hpp"

namespace hop::solvers {

void depthcheck(Reader& in, Writer& out) {
  const Header header = read_header(in);
  Array<std::int32_t> counts;
  const Adjacency<std::int32_t> lists = read_lists<std::int32_t>(
      in, header, [](const Edge& e) { return e.to; }, SizeNothing{}, [&] { counts.resize(size_from(header.n)); });
  if (header.n == 0) throw Failure("n = 0 leaves no vertex 1 to count depths from");
  count_heads(counts, lists, [](std::int32_t v) { return v; });
  const auto lookahead = lists.lookahead();
  const Array<std::int32_t> order = topological_order(
      header.n, counts,
      [&](std::int32_t u, auto&& visit) {
        for (const std::int32_t v : lists.of(u)) visit(v);
      },
      lookahead);

  const auto n = static_cast<std::size_t>(header.n);
  Array<std::int32_t> depth(n, -1);
  depth[0] = 0;
  // The order is known ahead, as in the order's own queue: the lists a few
  // vertices ahead are fetched early.
  constexpr std::size_t kFar = 8, kNear = 4;
  const std::size_t size = order.size();
  for (std::size_t i = 0; i < size; ++i) {
    if (i + kFar < size) lookahead(order[i + kFar], order[i + kNear]);
    const std::int32_t u = order[i];
    // u is in the order, so it has no self-loop and its depth is fixed here.
    const std::int32_t du = depth[static_cast<std::size_t>(u)];
    if (du < 0) continue;
    for (const std::int32_t v : lists.of(u)) {
      std::int32_t& dv = depth[static_cast<std::size_t>(v)];
      dv = std::max(du + 1, dv);
    }
  }
  const std::int32_t deepest = *std::max_element(depth.begin(), depth.end());
  write_answer(out, header.k <= deepest ? 1 : -1, LineEnd::yes);
}

}  // namespace hop::solvers
