// Which bounds a sequence of tests reaches: the first test whose value
// equals each end, nothing for values beyond or missing, every end named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hopsuite/input/reach.hpp"
#include "hopsuite/input/validate.hpp"

namespace {

namespace input = hopsuite::input;

using hopsuite::input::Bounds;
using hopsuite::input::TestReach;

// The ends are all different numbers, so a value matched against the wrong bound shows. The minima
// of n and m stay at their defaults, 1 and 0.
input::Bounds small_bounds() {
  input::Bounds b;
  b.max_n = 100;
  b.max_m = 200;
  b.min_k = 1;
  b.max_k = 50;
  b.min_weight = -5;
  b.max_weight = 999999999;
  return b;
}

// The columns after the name are n, m, k and the smallest and largest weight. Both secret/g2/07
// and secret/g2/08 have n = 100, and the earlier one is named.
TEST(BoundsReached, FirstTestReachingEachEnd) {
  const std::vector<input::TestReach> tests = {
      {"sample/1", 1, 0, 3, std::nullopt, std::nullopt},
      // Beyond a bound is not reaching it; a missing fact reaches nothing.
      {"secret/g1/01", 101, std::nullopt, 0, -6, 1000000000},
      {"secret/g2/07", 100, 200, 50, 4, 999999999},
      {"secret/g2/08", 100, 0, 1, -5, -5},
  };
  EXPECT_EQ(hopsuite::input::reach_lines(hopsuite::input::bounds_reached(small_bounds(), tests)),
            "min-n 1 reached by sample/1\n"
            "max-n 100 reached by secret/g2/07\n"
            "min-m 0 reached by sample/1\n"
            "max-m 200 reached by secret/g2/07\n"
            "min-k 1 reached by secret/g2/08\n"
            "max-k 50 reached by secret/g2/07\n"
            "min-weight -5 reached by secret/g2/08\n"
            "max-weight 999999999 reached by secret/g2/07\n");
}

// The largest weight reported is 1073741822, the last value below INF, and not INF itself.
TEST(BoundsReached, DefaultBoundsAreTheDataModelAndAreReportedAsTheyAre) {
  const auto reach = hopsuite::input::bounds_reached(input::Bounds{}, {{"01", 3, 2, 0, 1, 7}, {"02", 2147483647, 0, 2, std::nullopt, std::nullopt}});
  ASSERT_EQ(reach.size(), 8u);
  // The ends come in pairs, lower before upper, in the order n, m, k, weight; index 1 is therefore
  // max-n.
  EXPECT_EQ(reach[1].what, "n");
  EXPECT_TRUE(reach[1].upper);
  EXPECT_EQ(reach[1].value, 2147483647);
  EXPECT_EQ(reach[1].reached_by, "02");
  EXPECT_EQ(hopsuite::input::reach_lines(reach),
            "min-n 1 never reached\n"
            "max-n 2147483647 reached by 02\n"
            "min-m 0 reached by 02\n"
            "max-m 2147483647 never reached\n"
            "min-k 0 reached by 01\n"
            "max-k 2147483647 never reached\n"
            "min-weight -2147483648 never reached\n"
            "max-weight 1073741822 never reached\n");
}

TEST(BoundsReached, NoTestsReachNothingAndANameStaysOnItsLine) {
  for (const auto& r : hopsuite::input::bounds_reached(small_bounds(), {})) EXPECT_FALSE(r.reached_by) << r.label();
  const auto reach = hopsuite::input::bounds_reached(small_bounds(), {{"bad\nname", 1, 0, 1, 2, 2}});
  // 36 characters reach just past the first line break: the quoted name keeps its own line break
  // as two characters, so "max-n" starts the second line.
  EXPECT_EQ(hopsuite::input::reach_lines(reach).substr(0, 36), "min-n 1 reached by \"bad\\nname\"\nmax-n");
}

// The weights -5 and 8 are the two extremes over the edges; n, m and k come from the header.
TEST(BoundsReached, FactsOfACheckedInput) {
  const auto c = hopsuite::input::check_input("3 2 1\n1 2 -5\n2 3 8\n", small_bounds());
  const input::TestReach t = hopsuite::input::reach_of("t", c);
  EXPECT_EQ(t.n, 3);
  EXPECT_EQ(t.m, 2);
  EXPECT_EQ(t.k, 1);
  EXPECT_EQ(t.min_weight, -5);
  EXPECT_EQ(t.max_weight, 8);
}

}  // namespace
