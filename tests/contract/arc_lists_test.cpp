// The one cycle check: which vertices Kahn's method leaves, on fixtures,
// and one set of lists reused for inputs of other sizes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "hop/arc_lists.hpp"

namespace hop {
namespace {

using Arcs = std::vector<std::pair<int, int>>;

// "" when acyclic, else the vertices left, as "0 2 3".
std::string left_after(ArcLists& lists, std::size_t count, const Arcs& arcs) {
  lists.build(count, arcs.size(), [&](std::size_t i) { return arcs[i].first; },
              [&](std::size_t i) { return arcs[i].second; });
  if (lists.acyclic()) return "";
  std::string s;
  for (std::size_t x = 0; x < count; ++x) {
    if (!lists.left(x)) continue;
    if (!s.empty()) s += ' ';
    s += std::to_string(x);
  }
  return s;
}

TEST(ArcLists, LeavesExactlyTheVerticesOnOrBehindACycle) {
  const struct {
    const char* what;
    std::size_t count;
    Arcs arcs;
    std::string left;
  } rows[] = {
      {"no arcs", 3, {}, ""},
      {"no vertices", 0, {}, ""},
      {"a chain against the numbering", 4, {{3, 2}, {2, 1}, {1, 0}}, ""},
      {"parallel arcs", 2, {{0, 1}, {0, 1}}, ""},
      {"a two-cycle", 2, {{0, 1}, {1, 0}}, "0 1"},
      {"a self-loop", 3, {{0, 1}, {1, 1}}, "1"},
      {"behind a cycle, not before it", 5, {{0, 1}, {1, 2}, {2, 1}, {2, 3}, {4, 0}}, "1 2 3"},
  };
  ArcLists lists;  // reused: every build starts afresh, larger or smaller
  for (const auto& row : rows) {
    EXPECT_EQ(left_after(lists, row.count, row.arcs), row.left) << row.what;
  }
}

}  // namespace
}  // namespace hop
