#pragma once
// The one lock of every task tree in the process. A tree's links (parent,
// first child, siblings) change on several threads: a child is made or
// destroyed on its creator's thread while its parent's thread handles the
// child's release. Held only while links are read or changed, never across
// a call into a task's virtual operations.

#include <mutex>

std::mutex& taskTreeMutex();
