#pragma once
// Private heaps whose handle the caller keeps (null until the first
// allocation creates the heap). Blocks are zero-filled; any library may free
// a block of a heap that another made. Thread: any; two threads that make a
// shared heap's first allocation at once still create only one heap.

#include <cstddef>

#include "heaps/Heaps.h"

// A zero-filled block of size bytes, creating the heap on first use; null
// when the heap or the block cannot be made.
void* qCOS_HeapAlloc(platform::heaps::HeapHandle* heap, std::size_t size);
// Frees the block (up to 10 tries, 25 ms apart); a null heap or block does nothing.
void qCOS_HeapFree(platform::heaps::HeapHandle* heap, void* block);
// qCOS_HeapAlloc with size rounded up to a multiple of blockSize; null for a
// block size of 0.
void* qCOS_Block_New(platform::heaps::HeapHandle* heap, std::size_t size, std::size_t blockSize);
void qCOS_Block_Free(platform::heaps::HeapHandle* heap, void* block);
