// The topological order on small fixtures, vertex by vertex.
#include <gtest/gtest.h>

#include <vector>

#include "hop/topo_order.hpp"

namespace hop {
namespace {

// Order for 1-based edges, reported 1-based.
std::vector<int> order_of(int n, const std::vector<std::pair<int, int>>& edges) {
  std::vector<std::vector<int>> heads(static_cast<std::size_t>(n));
  std::vector<std::int32_t> counts(static_cast<std::size_t>(n), 0);
  for (auto [u, v] : edges) {
    // A repeated edge is stored twice and counted twice, so the visits to a vertex add up to its
    // count.
    heads[static_cast<std::size_t>(u - 1)].push_back(v - 1);
    ++counts[static_cast<std::size_t>(v - 1)];
  }
  // The callback hands over the heads of `u` in input order, which decides who queues first.
  const auto order = topological_order(n, counts, [&](std::int32_t u, auto&& f) {
    for (int h : heads[static_cast<std::size_t>(u)]) f(h);
  });
  std::vector<int> out;
  for (auto v : order) out.push_back(v + 1);
  return out;
}

TEST(TopologicalOrder, FollowsTheQueueNotTheVertexNumbers) {
  struct Row {
    int n;
    std::vector<std::pair<int, int>> edges;
    std::vector<int> want;
  };
  // In the first row, 1 and 2 start in the queue; 1 releases 4 before 2 releases 3, giving 1 2 4
  // 3, where picking the smallest ready vertex would give 1 2 3 4.
  const std::vector<Row> rows = {
      {4, {{1, 4}, {2, 3}}, {1, 2, 4, 3}},
      {4, {{1, 4}, {3, 2}, {4, 2}}, {1, 3, 4, 2}},
      {5, {}, {1, 2, 3, 4, 5}},
      {2, {{1, 2}, {1, 2}}, {1, 2}},
      {3, {{1, 2}, {2, 3}, {3, 2}}, {1}},
      {2, {{1, 1}, {1, 2}}, {}},
      {0, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.n);
    EXPECT_EQ(order_of(row.n, row.edges), row.want);
  }
}

}  // namespace
}  // namespace hop
