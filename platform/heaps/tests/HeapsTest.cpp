// Private heaps: blocks of every size class and beyond it, reuse of freed
// blocks, the live-block count and refused frees, also from many threads.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "heaps/Heaps.h"

namespace {

using namespace platform::heaps;

// Lets unique_ptr end a heap through heapDestroy. HeapObject is only declared in the header, so
// the default deleter could not compile here. The heap is destroyed even when a failed ASSERT
// leaves a test early.
struct HeapDeleter {
  void operator()(HeapObject* heap) const { heapDestroy(heap); }
};
using OwnedHeap = std::unique_ptr<HeapObject, HeapDeleter>;

OwnedHeap makeHeap() { return OwnedHeap(heapCreate()); }

// Size 0 yields true without reading a byte, so the Zero case may pass its block here.
bool allZero(const void* block, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(block);
  for (std::size_t i = 0; i < size; ++i)
    if (p[i] != 0) return false;
  return true;
}

struct SizeCase {
  const char* name;
  // Selects the path through the heap: 16 gives class (16+15)/16-1 = 0, 17 gives class 1 with
  // blocks of 32 bytes, and 4097 exceeds the pooled limit and is allocated on its own.
  std::size_t size;
};

class HeapSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(HeapSizes, AFreedBlockComesBackZeroFilledAndIsCountedWhileLive) {
  const std::size_t size = GetParam().size;
  auto heap = makeHeap();
  ASSERT_NE(heap, nullptr);
  void* a = heapAlloc(heap.get(), size);
  void* b = heapAlloc(heap.get(), size);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Holds for size 0 too, because heapAlloc raises it to one byte and so takes a real block.
  EXPECT_NE(a, b);
  EXPECT_TRUE(allZero(a, size));
  EXPECT_EQ(heapLiveBlocks(heap.get()), 2u);
  std::memset(a, 0xA5, size);
  ASSERT_TRUE(heapFree(heap.get(), a));
  EXPECT_EQ(heapLiveBlocks(heap.get()), 1u);
  void* again = heapAlloc(heap.get(), size);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(allZero(again, size));
  EXPECT_TRUE(heapFree(heap.get(), again));
  EXPECT_TRUE(heapFree(heap.get(), b));
  EXPECT_EQ(heapLiveBlocks(heap.get()), 0u);
}

TEST_P(HeapSizes, ASecondFreeAndAnAddressInsideABlockAreRefused) {
  const std::size_t size = GetParam().size;
  auto heap = makeHeap();
  auto* block = static_cast<unsigned char*>(heapAlloc(heap.get(), size));
  ASSERT_NE(block, nullptr);
  // For a pooled block the offset is no multiple of the block size, and for a large one the
  // address is not in the set of large blocks. The shifted pointer is refused before anything is
  // read through it.
  if (size > 1) {
    EXPECT_FALSE(heapFree(heap.get(), block + 1));
  }
  EXPECT_EQ(heapLiveBlocks(heap.get()), 1u);
  EXPECT_TRUE(heapFree(heap.get(), block));
  // The address is only looked up: a pooled block is already marked free, a large one has left the
  // set. No allocation comes between the two frees, so the heap cannot have handed the address out
  // again.
  EXPECT_FALSE(heapFree(heap.get(), block));
  EXPECT_EQ(heapLiveBlocks(heap.get()), 0u);
}

TEST_P(HeapSizes, ABlockOfAnotherHeapIsRefusedAndStaysLive) {
  const std::size_t size = GetParam().size;
  auto mine = makeHeap();
  auto other = makeHeap();
  void* block = heapAlloc(other.get(), size);
  void* own = heapAlloc(mine.get(), size);  // gives the heap slabs to search
  ASSERT_NE(block, nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_FALSE(heapFree(mine.get(), block));
  // The refusal must leave the owner's count alone, and the free that follows must still succeed
  // there.
  EXPECT_EQ(heapLiveBlocks(other.get()), 1u);
  EXPECT_TRUE(heapFree(other.get(), block));
  EXPECT_TRUE(heapFree(mine.get(), own));
}

// Zero, the smallest steps, the message object (2,184 bytes), the largest
// pooled size and beyond it.
INSTANTIATE_TEST_SUITE_P(Heaps, HeapSizes,
                         ::testing::Values(SizeCase{"Zero", 0}, SizeCase{"One", 1},
                                           SizeCase{"Sixteen", 16}, SizeCase{"Seventeen", 17},
                                           SizeCase{"Message", 2184},
                                           SizeCase{"LargestPooled", 4096},
                                           SizeCase{"JustLarger", 4097}, SizeCase{"Large", 100000}),
                         [](const ::testing::TestParamInfo<SizeCase>& p) {
                           // The name becomes the suffix of the test's name, so it must be unique
                           // in the list and made of letters and digits.
                           return std::string(p.param.name);
                         });

TEST(Heaps, NullHeapsAndBlocksAndForeignAddressesAreRefused) {
  auto heap = makeHeap();
  int onTheStack = 0;
  EXPECT_EQ(heapAlloc(nullptr, 8), nullptr);
  EXPECT_FALSE(heapFree(nullptr, &onTheStack));
  EXPECT_FALSE(heapFree(heap.get(), nullptr));
  // This heap has allocated nothing, so both its slab map and its set of large blocks are empty
  // when the address is looked up.
  EXPECT_FALSE(heapFree(heap.get(), &onTheStack));
  EXPECT_EQ(heapLiveBlocks(nullptr), 0u);
  heapDestroy(nullptr);
}

TEST(Heaps, BlocksMadeOnOneThreadAndFreedOnOthersAllComeBack) {
  constexpr int kThreads = 4;
  // At 2184 bytes a block takes 2192, so a 64 KiB slab holds 29. The 20000 blocks live at once
  // need 690 slabs, which makes the makers add slabs while they compete for the heap.
  constexpr int kBlocks = 5000;
  auto heap = makeHeap();
  std::vector<std::vector<void*>> made(kThreads);
  std::vector<std::thread> makers;
  for (int t = 0; t < kThreads; ++t) {
    // Each maker appends only to its own vector, and the outer one never grows, so the test needs
    // no lock. t is copied because the loop goes on changing it.
    makers.emplace_back([&, t] {
      for (int i = 0; i < kBlocks; ++i) made[t].push_back(heapAlloc(heap.get(), 2184));
    });
  }
  for (auto& t : makers) t.join();
  // A failed allocation would not be counted, so this also shows that none of the stored pointers
  // is null.
  EXPECT_EQ(heapLiveBlocks(heap.get()), static_cast<std::size_t>(kThreads * kBlocks));
  std::vector<std::thread> freers;
  std::vector<int> freed(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    // Each thread frees another thread's blocks.
    freers.emplace_back([&, t] {
      // Thread 3 wraps round to the blocks of maker 0. Each vector thus has exactly one freer, and
      // each block is freed once.
      for (void* block : made[(t + 1) % kThreads])
        if (heapFree(heap.get(), block)) ++freed[t];
    });
  }
  for (auto& t : freers) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(freed[t], kBlocks);
  EXPECT_EQ(heapLiveBlocks(heap.get()), 0u);
}

TEST(Heaps, DestroyingAHeapFreesItsLiveBlocks) {
  HeapHandle heap = heapCreate();
  ASSERT_NE(heap, nullptr);
  ASSERT_NE(heapAlloc(heap, 64), nullptr);
  // Above the pooled limit, so destruction has to release a large block as well as the slab behind
  // the 64-byte one.
  ASSERT_NE(heapAlloc(heap, 10000), nullptr);
  EXPECT_EQ(heapLiveBlocks(heap), 2u);
  heapDestroy(heap);  // LeakSanitizer sees anything left
}

}  // namespace
