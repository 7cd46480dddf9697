// The exhaustive solvers create arrays whose size grows exponentially or
// linearly in n and fill them at once. On a system that overcommits memory
// the allocation itself succeeds and the process is killed while filling, so
// these arrays are checked against the memory the system can still hand out.
#pragma once

#include <cstddef>

namespace hop::solvers {

// Bytes that can still be filled without running the system out of memory,
// as far as it reports it; SIZE_MAX when it reports nothing.
std::size_t memory_at_hand();

// Throws std::bad_alloc when `bytes` (beyond a few tens of MiB) exceed
// memory_at_hand().
void ensure_memory_at_hand(std::size_t bytes);

}  // namespace hop::solvers
