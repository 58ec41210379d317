#include "heaps/Heaps.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>

namespace platform::heaps {

struct HeapObject {
  std::mutex mutex;
  std::unordered_set<void*> live;  // guarded by mutex
};

HeapHandle heapCreate() noexcept { return new (std::nothrow) HeapObject; }

void heapDestroy(HeapHandle heap) noexcept {
  if (heap == nullptr) return;
  for (void* block : heap->live) std::free(block);
  std::unique_ptr<HeapObject> owner(heap);
}

void* heapAlloc(HeapHandle heap, std::size_t size) noexcept {
  if (heap == nullptr) return nullptr;
  // calloc of 0 may answer null; one byte keeps every block unique.
  void* block = std::calloc(size == 0 ? 1 : size, 1);
  if (block == nullptr) return nullptr;
  try {
    std::scoped_lock lock(heap->mutex);
    heap->live.insert(block);
  } catch (...) {
    std::free(block);
    return nullptr;
  }
  return block;
}

bool heapFree(HeapHandle heap, void* block) noexcept {
  if (heap == nullptr || block == nullptr) return false;
  {
    std::scoped_lock lock(heap->mutex);
    if (heap->live.erase(block) == 0) return false;
  }
  std::free(block);
  return true;
}

std::size_t heapLiveBlocks(HeapHandle heap) noexcept {
  if (heap == nullptr) return 0;
  std::scoped_lock lock(heap->mutex);
  return heap->live.size();
}

}  // namespace platform::heaps
