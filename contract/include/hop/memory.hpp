// Large arrays mapped on their own and advised as huge pages: here the first
// touch of every 4 KiB page is the dominant cost of a big run, and a huge
// page takes one fault for 2 MiB. Small arrays come from the ordinary heap.
// Where transparent huge pages are off the advice has no effect and the
// mapping works as ordinary pages.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace hop {

namespace memory {

// Below this an array comes from the ordinary heap.
inline constexpr std::size_t kLargeBytes = std::size_t{1} << 21;

// Throw std::bad_alloc when the mapping fails.
void* map_large(std::size_t bytes);
void unmap_large(void* p, std::size_t bytes) noexcept;

// Sanitizer builds keep every array on the ordinary heap, where their
// checks see it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kMapLarge = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool kMapLarge = false;
#else
inline constexpr bool kMapLarge = true;
#endif
#else
inline constexpr bool kMapLarge = true;
#endif

}  // namespace memory

template <class T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <class U>
  LargeAllocator(const LargeAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = count * sizeof(T);
    if (memory::kMapLarge && bytes >= memory::kLargeBytes) return static_cast<T*>(memory::map_large(bytes));
    return std::allocator<T>().allocate(count);
  }
  void deallocate(T* p, std::size_t count) noexcept {
    const std::size_t bytes = count * sizeof(T);
    if (memory::kMapLarge && bytes >= memory::kLargeBytes) return memory::unmap_large(p, bytes);
    std::allocator<T>().deallocate(p, count);
  }
  friend bool operator==(const LargeAllocator&, const LargeAllocator&) { return true; }
};

// A growable array that may be large.
template <class T>
using Array = std::vector<T, LargeAllocator<T>>;

}  // namespace hop
