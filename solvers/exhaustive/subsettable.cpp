// Table over vertex sets: entry [S][j] is the smallest bottleneck of a simple
// path from vertex 1 that visits exactly the set S and ends at j. Rows are
// filled in increasing mask order, so each is complete before it is read.
// Cost: time 2^n x (n + m) at most, memory 2^n x n. Pinned by
// tests/exhaustive/e2e_test.cpp, property_test.cpp and memory_test.cpp.
#include <bit>
#include <cstdint>

#include "solvers/heap/search.hpp"
#include "hop/memory.hpp"
#include "solvers/solvers.hpp"

namespace hop::solvers {

namespace {

using heap::Arc;

// The row count is 1 << n as a 32-bit signed value: negative for n = 31, so
// the table fails with the length error. n >= 32 has no such value at all
// and fails the same way rather than by an undefined shift.
std::size_t row_count(std::int32_t n) {
  const std::int32_t rows = n < 32 ? static_cast<std::int32_t>(std::uint32_t{1} << n) : -1;
  return size_from(rows);
}

// Scans the odd masks below `rows` in increasing order; returns the smallest
// entry over the sets with exactly k + 1 members, INF when there is none.
std::int32_t scan(const Adjacency<Arc>& out, std::int32_t n, std::int32_t k, std::uint32_t rows,
                  std::int32_t* table) {
  const auto cols = static_cast<std::size_t>(n);
  const std::int32_t members = k + 1;  // k < n, so no overflow
  std::int32_t best = INF;
  table[cols] = 0;  // [{vertex 1}][vertex 1]: the path that has not moved yet
  // Even masks lack vertex 1 and are never read or written.
  for (std::uint32_t s = 1; s < rows; s += 2) {
    const int c = std::popcount(s);
    if (c > members) continue;
    const std::int32_t* row = table + s * cols;
    if (c == members) {
      // An INF entry never lowers best, which is at most INF.
      for (std::uint32_t left = s; left != 0; left &= left - 1) {
        const std::int32_t d = row[std::countr_zero(left)];
        best = d < best ? d : best;
      }
      continue;
    }
    for (std::uint32_t left = s; left != 0; left &= left - 1) {
      const int j = std::countr_zero(left);
      const std::int32_t d = row[j];
      if (d == INF) continue;
      for (const Arc& a : out.of(j)) {
        const std::uint32_t bit = std::uint32_t{1} << a.to;
        if ((s & bit) != 0) continue;  // already on the path: edges into 1, self-loops
        const std::int32_t cand = d < a.weight ? a.weight : d;
        std::int32_t& slot = table[(s | bit) * cols + static_cast<std::size_t>(a.to)];
        slot = slot > cand ? cand : slot;
      }
    }
  }
  return best;
}

}  // namespace

void subsettable(Reader& in, Writer& out) {
  // The same out-lists as the heap search. A tail outside 1..n has no
  // out-list to go to, and a head outside it no bit in the mask: both fail as
  // soon as the triple is read.
  const heap::HeapInput p = heap::read_heap_input(in);
  const Header& header = p.header;
  if (header.k >= header.n) return write_answer(out, -1, LineEnd::yes);
  const std::size_t rows = row_count(header.n);
  if (rows <= 1) return write_answer(out, -1, LineEnd::yes);  // n = 0: no row for {vertex 1}
  const std::size_t entries = table_entries(static_cast<std::int64_t>(rows), header.n, sizeof(std::int32_t));
  Array<std::int32_t> table(entries, INF);
  const std::int32_t best = scan(p.out, header.n, header.k, static_cast<std::uint32_t>(rows), table.data());
  write_answer(out, best == INF ? -1 : best, LineEnd::yes);
}

}  // namespace hop::solvers
