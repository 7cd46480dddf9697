// Tables larger than memory fail cleanly under an address-space cap.
#include <gtest/gtest.h>

#include <string>

#include "support/e2e.hpp"

namespace hop::test {
namespace {

// Tables far beyond the machine's memory fail as allocations before they
// are filled, never by the out-of-memory killer while filling.
TEST(MemoryLimit, TablesBeyondMemoryFailCleanly) {
  expect_cases({
      fails("subsettable", "30 0 0", "cannot allocate memory"),  // 2^30 rows of 30 entries
      fails("subsettable", "29 1 3  1 2 5", "cannot allocate memory"),
      fails("hopheap", "200000 0 199999", "cannot allocate memory"),  // 2e5 x 2e5 entries
      fails("hopheap-total", "200000 0 199999", "cannot allocate memory"),
  });
}

}  // namespace
}  // namespace hop::test
