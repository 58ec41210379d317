/*
 * Serves blocks from a heap that is created on the first allocation and whose handle is kept in
 * the caller's variable. That variable is read and set atomically, so threads that allocate at
 * once end up with one heap. Freeing does not create a heap, and a block must go back through the
 * variable it came from.
 */
#include "quelmar_os/qCOS_Heap.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int kFreeTries = 10;
constexpr auto kFreePause = std::chrono::milliseconds(25);

platform::heaps::HeapHandle heapOf(platform::heaps::HeapHandle* heap) {
  std::atomic_ref<platform::heaps::HeapHandle> handle(*heap);
  platform::heaps::HeapHandle current = handle.load();
  if (current != nullptr) return current;
  platform::heaps::HeapHandle made = platform::heaps::heapCreate();
  if (made == nullptr) return nullptr;
  // When the exchange fails it loads the other thread's handle into `current`, which is returned
  // below.
  if (handle.compare_exchange_strong(current, made)) return made;
  // Another thread made it first: use that one.
  platform::heaps::heapDestroy(made);
  return current;
}

}  // namespace

void* qCOS_HeapAlloc(platform::heaps::HeapHandle* heap, std::size_t size) {
  if (heap == nullptr) return nullptr;
  platform::heaps::HeapHandle handle = heapOf(heap);
  return handle != nullptr ? platform::heaps::heapAlloc(handle, size) : nullptr;
}

void qCOS_HeapFree(platform::heaps::HeapHandle* heap, void* block) {
  if (heap == nullptr || block == nullptr) return;
  platform::heaps::HeapHandle handle = std::atomic_ref<platform::heaps::HeapHandle>(*heap).load();
  if (handle == nullptr) return;
  // The pause follows each failed try, so after ten failures, about 250 ms, the block is given up
  // and the caller is not told.
  for (int attempt = 1; attempt <= kFreeTries; ++attempt) {
    if (platform::heaps::heapFree(handle, block)) return;
    std::this_thread::sleep_for(kFreePause);
  }
}

void* qCOS_Block_New(platform::heaps::HeapHandle* heap, std::size_t size, std::size_t blockSize) {
  if (blockSize == 0) return nullptr;
  // Rounds up without an addition that could overflow: size 100 with blockSize 64 gives 1 + 1 = 2
  // blocks, 128 bytes.
  const std::size_t blocks = size / blockSize + (size % blockSize != 0 ? 1 : 0);
  if (blocks > static_cast<std::size_t>(-1) / blockSize) return nullptr;
  return qCOS_HeapAlloc(heap, blocks * blockSize);
}

void qCOS_Block_Free(platform::heaps::HeapHandle* heap, void* block) { qCOS_HeapFree(heap, block); }
