#pragma once
// The key-component files: a key, its two components and their check values
// written as hexadecimal lines into files readable by their owner only.
// Thread: any.

#include <cstdint>

// The key record; the components, the key and the second value use the
// first `length` bytes of their fields, the check values the first 3.
struct QKeyInfo {
  std::uint8_t component1[40];
  std::uint8_t component2[40];
  std::uint8_t check1[40];
  std::uint8_t check2[40];
  std::uint8_t checkKey[40];
  std::uint8_t second[40];
  std::uint8_t key[40];
};
static_assert(sizeof(QKeyInfo) == 280);

// Writes "%s%s\KEY\<time>\readme.txt" (the key, the second value, the key's
// check value), "...\COMP1\<time>\readme.txt" and "...\COMP2\<time>\readme.txt"
// (a component and its check value) below root (ending in '\') and name (a
// plain folder name); <time> is the local time as yyyymmddhhmmss. 1 when all
// three were written; 0 at the first failure (earlier files remain), for a
// length outside 1 to 40 or a name that is not a plain folder name.
int qCOS_SHOWKey(const char* root, const char* name, const QKeyInfo* key, int length);
