// Mapping, huge-page advice and reuse of the large arrays (hop/memory.hpp).
#include "hop/memory.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>

namespace hop::memory {

namespace {

constexpr std::size_t kHuge = std::size_t{1} << 21;

std::size_t rounded(std::size_t bytes) { return (bytes + kHuge - 1) & ~(kHuge - 1); }

// Mappings freed earlier in the run, kept to be handed out again: their
// pages are already touched, so a later array on them costs no page faults
// (a staging array freed after grouping becomes the next table). A new
// mapping is made only after every kept one is released, so the resident
// memory never exceeds what it would be without keeping them.
struct Kept {
  void* p;
  std::size_t size;
};
constexpr int kKeep = 16;
Kept kept[kKeep];
int kept_count = 0;
std::mutex kept_lock;

void release_all_kept() {
  for (int i = 0; i < kept_count; ++i) munmap(kept[i].p, kept[i].size);
  kept_count = 0;
}

// The smallest kept mapping that holds `size` bytes, cut to that size (the
// rest stays kept); nullptr when none does.
void* take_kept(std::size_t size) {
  int best = -1;
  for (int i = 0; i < kept_count; ++i) {
    if (kept[i].size >= size && (best < 0 || kept[i].size < kept[best].size)) best = i;
  }
  if (best < 0) return nullptr;
  void* p = kept[best].p;
  if (kept[best].size > size) {
    kept[best].p = static_cast<char*>(p) + size;
    kept[best].size -= size;
  } else {
    kept[best] = kept[--kept_count];
  }
  return p;
}

// Maps a little more than asked and trims both ends, so the array starts on
// a 2 MiB boundary and every page of it can be huge.
void* map_new(std::size_t size) {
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

}  // namespace

void* map_large(std::size_t bytes) {
  const std::size_t size = rounded(bytes);
  if (size < bytes || size + kHuge < size) throw std::bad_alloc();
  const std::lock_guard<std::mutex> hold(kept_lock);
  if (void* p = take_kept(size)) return p;
  release_all_kept();
  return map_new(size);
}

void unmap_large(void* p, std::size_t bytes) noexcept {
  const std::size_t size = rounded(bytes);
  const std::lock_guard<std::mutex> hold(kept_lock);
  if (kept_count == kKeep) {
    munmap(p, size);
    return;
  }
  kept[kept_count++] = {p, size};
}

}  // namespace hop::memory
