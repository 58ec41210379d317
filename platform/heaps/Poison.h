#pragma once
// Marks heap memory that nobody may touch (a free block, the slack after a
// block's size) for AddressSanitizer, so that a block reused from a free
// list is still checked as a block of its own; nothing without it.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define ZRN_HEAPS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZRN_HEAPS_ASAN 1
#endif
#endif

#ifdef ZRN_HEAPS_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace platform::heaps {

inline void poison([[maybe_unused]] const void* p, [[maybe_unused]] std::size_t n) {
#ifdef ZRN_HEAPS_ASAN
  ASAN_POISON_MEMORY_REGION(p, n);
#endif
}

inline void unpoison([[maybe_unused]] const void* p, [[maybe_unused]] std::size_t n) {
#ifdef ZRN_HEAPS_ASAN
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
}

}  // namespace platform::heaps
