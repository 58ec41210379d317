#pragma once
// Private heaps of the stand-in machine (HeapCreate, HeapAlloc, HeapFree).
// A heap is a handle that any library may use: a block allocated through one
// shared library can be freed through another, because the heap's state
// lives in the heap object, not in the library. Every heap counts its live
// blocks, so that tests can see that everything given out came back. Small
// blocks are kept for reuse once freed: a heap holds as much memory as it
// had live at its peak, until it is destroyed.
// Thread: any (each heap serialises its own calls).

#include <cstddef>

namespace platform::heaps {

struct HeapObject;
using HeapHandle = HeapObject*;

// A new, growable heap; null when there is no memory for it.
HeapHandle heapCreate() noexcept;
// Frees every block still live and the heap itself; null is ignored.
void heapDestroy(HeapHandle heap) noexcept;

// A zero-filled block of `size` bytes (a block of 0 bytes is a valid, unique
// block); null when the heap is null or memory runs out.
void* heapAlloc(HeapHandle heap, std::size_t size) noexcept;
// Frees a block of this heap. False, and nothing freed, when the heap or the
// block is null or the block is not a live block of this heap (a second free
// of one block is refused, never a crash).
bool heapFree(HeapHandle heap, void* block) noexcept;

// The number of blocks given out and not yet freed; 0 for a null heap.
std::size_t heapLiveBlocks(HeapHandle heap) noexcept;

}  // namespace platform::heaps
