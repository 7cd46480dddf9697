// The heap search's packed frontier entries against plain records.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "graphs.hpp"
#include "heap/search.hpp"

namespace hop::test {
namespace {

using namespace hop::solvers::heap;

// Only tables of more than 2^34 entries take the record form, so both forms
// are compared here on small ones: same final table, entry for entry.
RC_GTEST_PROP(HeapFrontier, PackedAndRecordEntriesExpandAlike, ()) {
  GraphShape shape;
  shape.max_n = 9;
  shape.max_m = 20;
  shape.min_w = -3;
  shape.max_w = 12;
  Graph g = *gen_graph(shape);
  if (g.k >= g.n) g.k = g.n - 1;
  const std::string input = to_input(g);
  Reader in(input);
  const Problem p = read_problem(in);
  const std::size_t cols = static_cast<std::size_t>(g.n);
  std::vector<std::int32_t> packed((static_cast<std::size_t>(g.k) + 1) * cols, INF);
  packed[0] = 0;
  std::vector<std::int32_t> wide(packed);
  expand_all(p, packed, PackedFrontier{cols});
  expand_all(p, wide, WideFrontier{cols});
  RC_ASSERT(packed == wide);
}

TEST(HeapFrontier, PackedEntriesKeepTheLexicographicOrder) {
  const PackedFrontier f{1000};
  const auto a = f.make(5, 2, 999), b = f.make(5, 3, 0), c = f.make(6, 0, 0);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  const auto top = f.make(INF - 1, 17179, 868);  // largest d, a state near 2^34 / 1000
  EXPECT_EQ(f.d(top), INF - 1);
  EXPECT_EQ(f.h(top), 17179u);
  EXPECT_EQ(f.v(top), 868);
  EXPECT_TRUE(PackedFrontier::fits(std::size_t{1} << 34));
  EXPECT_FALSE(PackedFrontier::fits((std::size_t{1} << 34) + 1));
}

}  // namespace
}  // namespace hop::test
