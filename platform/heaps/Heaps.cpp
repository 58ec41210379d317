#include "heaps/Heaps.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

#include "heaps/Poison.h"
#include "threads/BriefLock.h"

namespace platform::heaps {

namespace {

using platform::threads::BriefLock;

// Blocks up to kMaxPooled bytes come from slabs of one block size each, in
// steps of kGrain; a freed block goes back to its size's free list and is
// handed out again, so a steady stream of messages costs no call into the
// system allocator. Larger blocks are allocated one by one. A pooled block
// is zeroed when it is freed (slabs start zeroed): the thread that frees a
// message has just used it, while the one that makes the next is usually
// the busier.
constexpr std::size_t kGrain = 16;
constexpr std::size_t kMaxPooled = 4096;
constexpr std::size_t kClasses = kMaxPooled / kGrain;
constexpr std::size_t kSlabBytes = 64 * 1024;

enum : std::uint8_t { kFree = 0, kLive = 1 };

struct Slab {
  // Every block free (value-initialised atomics hold 0).
  Slab(std::byte* b, std::size_t size, std::size_t n)
      : base(b),
        blockSize(size),
        count(n),
        state(std::make_unique<std::atomic<std::uint8_t>[]>(n)) {}
  ~Slab() {
    unpoison(base, blockSize * count);
    std::free(base);
  }
  Slab(const Slab&) = delete;
  Slab& operator=(const Slab&) = delete;

  std::byte* const base;
  const std::size_t blockSize;
  const std::size_t count;
  // Live or free, by block index: set by the thread that takes a block,
  // exchanged by the one that frees it, so that a second free is refused.
  const std::unique_ptr<std::atomic<std::uint8_t>[]> state;
};

struct FreeBlock {
  Slab* slab;
  std::size_t index;
};

std::size_t classOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

}  // namespace

// Blocks are taken from one set of free lists and given back to another,
// each under a lock of its own; a taker whose list ran empty takes the whole
// of the other at once. A thread that makes messages and one that frees
// them therefore rarely meet on a lock. Lock order: take, then give.
struct HeapObject {
  alignas(64) std::mutex takeMutex;
  std::vector<FreeBlock> toTake[kClasses];  // guarded by takeMutex
  std::size_t blocks[kClasses] = {};        // per class; guarded by both
  std::size_t taken = 0;                    // pooled blocks taken; guarded by takeMutex

  alignas(64) std::mutex giveMutex;
  std::vector<FreeBlock> given[kClasses];                 // guarded by giveMutex
  std::size_t givenBack = 0;                              // guarded by giveMutex
  std::map<std::uintptr_t, std::unique_ptr<Slab>> slabs;  // changed under both; read under either
  std::unordered_set<void*> large;                        // guarded by giveMutex

  ~HeapObject() {
    for (void* block : large) std::free(block);
  }
};

namespace {

// A new slab for the class, its blocks on the take list; false without
// memory. Under both locks. Both lists of the class get room for every
// block of the class, so that no later push allocates.
bool addSlab(HeapObject& heap, std::size_t cls) {
  const std::size_t blockSize = (cls + 1) * kGrain;
  const std::size_t count = kSlabBytes / blockSize;
  auto* base = static_cast<std::byte*>(std::calloc(count, blockSize));
  if (base == nullptr) return false;
  try {
    auto slab = std::make_unique<Slab>(base, blockSize, count);
    base = nullptr;  // the slab owns it now
    const std::size_t all = heap.blocks[cls] + count;
    heap.toTake[cls].reserve(all);
    heap.given[cls].reserve(all);
    Slab* made = slab.get();
    heap.slabs.emplace(reinterpret_cast<std::uintptr_t>(made->base), std::move(slab));
    heap.blocks[cls] = all;
    poison(made->base, blockSize * count);
    // Lowest address first out.
    for (std::size_t i = count; i-- > 0;) heap.toTake[cls].push_back(FreeBlock{made, i});
    return true;
  } catch (...) {
    std::free(base);
    return false;
  }
}

// Under the take lock.
void* takePooled(HeapObject& heap, std::size_t size) {
  const std::size_t cls = classOf(size);
  std::vector<FreeBlock>& list = heap.toTake[cls];
  if (list.empty()) {
    BriefLock give(heap.giveMutex);
    // Swapped, both keep room for every block of the class.
    if (!heap.given[cls].empty())
      list.swap(heap.given[cls]);
    else if (!addSlab(heap, cls))
      return nullptr;
  }
  const FreeBlock block = list.back();
  list.pop_back();
  block.slab->state[block.index].store(kLive, std::memory_order_release);
  ++heap.taken;
  return block.slab->base + block.index * block.slab->blockSize;
}

void* allocLarge(HeapObject& heap, std::size_t size) {
  void* block = std::calloc(size, 1);
  if (block == nullptr) return nullptr;
  try {
    BriefLock lock(heap.giveMutex);
    heap.large.insert(block);
  } catch (...) {
    std::free(block);
    return nullptr;
  }
  return block;
}

// The slab that holds the address, or null. Under either lock.
Slab* slabOf(HeapObject& heap, std::uintptr_t address) {
  auto it = heap.slabs.upper_bound(address);
  if (it == heap.slabs.begin()) return nullptr;
  Slab* slab = std::prev(it)->second.get();
  const auto base = reinterpret_cast<std::uintptr_t>(slab->base);
  return address - base < slab->blockSize * slab->count ? slab : nullptr;
}

}  // namespace

HeapHandle heapCreate() noexcept { return new (std::nothrow) HeapObject; }

void heapDestroy(HeapHandle heap) noexcept {
  if (heap == nullptr) return;
  std::unique_ptr<HeapObject> owner(heap);
}

void* heapAlloc(HeapHandle heap, std::size_t size) noexcept {
  if (heap == nullptr) return nullptr;
  // A block of 0 bytes still takes one, so that every block is unique.
  const std::size_t n = size == 0 ? 1 : size;
  if (n > kMaxPooled) return allocLarge(*heap, n);
  void* block = nullptr;
  {
    BriefLock lock(heap->takeMutex);
    block = takePooled(*heap, n);
  }
  if (block != nullptr) unpoison(block, n);
  return block;
}

bool heapFree(HeapHandle heap, void* block) noexcept {
  if (heap == nullptr || block == nullptr) return false;
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  {
    BriefLock lock(heap->giveMutex);
    if (Slab* slab = slabOf(*heap, address)) {
      const std::size_t offset = address - reinterpret_cast<std::uintptr_t>(slab->base);
      const std::size_t index = offset / slab->blockSize;
      if (offset % slab->blockSize != 0) return false;
      std::uint8_t expected = kLive;
      if (!slab->state[index].compare_exchange_strong(expected, kFree, std::memory_order_acq_rel))
        return false;
      ++heap->givenBack;
      // Zeroed and poisoned before another thread can take it again.
      unpoison(block, slab->blockSize);
      std::memset(block, 0, slab->blockSize);
      poison(block, slab->blockSize);
      heap->given[classOf(slab->blockSize)].push_back(FreeBlock{slab, index});
      return true;
    }
    if (heap->large.erase(block) == 0) return false;
  }
  std::free(block);
  return true;
}

std::size_t heapLiveBlocks(HeapHandle heap) noexcept {
  if (heap == nullptr) return 0;
  BriefLock take(heap->takeMutex);
  BriefLock give(heap->giveMutex);
  return heap->taken - heap->givenBack + heap->large.size();
}

}  // namespace platform::heaps
