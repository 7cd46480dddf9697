#include "hop/memory.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace hop::memory {

namespace {

constexpr std::size_t kHuge = std::size_t{1} << 21;

std::size_t rounded(std::size_t bytes) { return (bytes + kHuge - 1) & ~(kHuge - 1); }

}  // namespace

// Maps a little more than asked and trims both ends, so the array starts on
// a 2 MiB boundary and every page of it can be huge.
void* map_large(std::size_t bytes) {
  const std::size_t size = rounded(bytes);
  if (size < bytes || size + kHuge < size) throw std::bad_alloc();
  void* raw = mmap(nullptr, size + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHuge - 1) & ~static_cast<std::uintptr_t>(kHuge - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t tail = start + size + kHuge - (aligned + size);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
  void* p = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  (void)madvise(p, size, MADV_HUGEPAGE);  // refused where huge pages are unsupported: ordinary pages then
#endif
  return p;
}

void unmap_large(void* p, std::size_t bytes) noexcept { munmap(p, rounded(bytes)); }

}  // namespace hop::memory
