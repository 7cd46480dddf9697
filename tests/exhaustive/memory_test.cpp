#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <string>

#include "e2e.hpp"
#include "exhaustive/memory_at_hand.hpp"

namespace hop::test {
namespace {

using hop::solvers::ensure_memory_at_hand;
using hop::solvers::memory_at_hand;

TEST(MemoryAtHand, LinuxReportsAFigure) {
  const std::size_t at_hand = memory_at_hand();
  EXPECT_GT(at_hand, std::size_t{1} << 20);
  EXPECT_LT(at_hand, std::numeric_limits<std::size_t>::max());
  EXPECT_NO_THROW(ensure_memory_at_hand(std::size_t{1} << 20));
  EXPECT_THROW(ensure_memory_at_hand(at_hand + 1), std::bad_alloc);
  EXPECT_THROW(ensure_memory_at_hand(std::numeric_limits<std::size_t>::max()), std::bad_alloc);
}

// The smallest table that does not fit must fail before it is filled, not be
// killed while filling: no address-space cap here, only the check.
TEST(MemoryAtHand, SubsetTableBeyondItFailsCleanly) {
  const std::size_t at_hand = memory_at_hand();
  for (int n = 20; n <= 30; ++n) {
    const std::uint64_t bytes = (std::uint64_t{1} << n) * static_cast<std::uint64_t>(n) * 4;
    if (bytes <= at_hand) continue;
    const std::string input = std::to_string(n) + " 0 0";
    SCOPED_TRACE(input);
    expect_case(fails("subsettable", input, "cannot allocate memory"));
    return;
  }
  GTEST_SKIP() << "every table up to n = 30 fits in " << at_hand << " bytes";
}

}  // namespace
}  // namespace hop::test
