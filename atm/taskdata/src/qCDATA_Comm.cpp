/*
 * Builds fixed-size message records and keeps them on a heap of their own, so that a record made
 * in one library can be freed from another. The New functions lead to the class's operator new,
 * then to a constructor, and turn failures into null. The constructors fill the record through the
 * setters, which cut lengths to the record's arrays. Records go back through qCDATA_Comm_Delete,
 * whose operator delete uses the same shared heap handle.
 */
#include "quelmar_data/qCDATA_Comm.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "quelmar_data/qCDATA_Text.h"

// The object is a fixed record: its layout is checked here, where the
// private fields can be named.
struct CommLayout {
  // The payload ends the record: 160 bytes before it plus 2024 of payload make 2184. Moving or
  // resizing a field stops the build here.
  static_assert(sizeof(qCDATA_Comm) == 2184);
  static_assert(offsetof(qCDATA_Comm, destination_) == 36);
  static_assert(offsetof(qCDATA_Comm, direction_) == 72);
  static_assert(offsetof(qCDATA_Comm, length_) == 84);
  static_assert(offsetof(qCDATA_Comm, headerLength_) == 108);
  static_assert(offsetof(qCDATA_Comm, header_) == 112);
  static_assert(offsetof(qCDATA_Comm, dateText_) == 128);
  static_assert(offsetof(qCDATA_Comm, payload_) == 160);
};

// Atomic because operator delete reads the handle without passing through the once flag.
std::atomic<platform::heaps::HeapHandle> qCDATA_Comm::m_hHeap{nullptr};

namespace {

std::once_flag gHeapOnce;

constexpr int kFreeTries = 10;
constexpr auto kFreePause = std::chrono::milliseconds(25);

}  // namespace

void* qCDATA_Comm::operator new(std::size_t size) noexcept {
  // The first allocation creates the heap, even when several threads arrive together. A null
  // handle from heapCreate stays, and later allocations then answer null.
  std::call_once(gHeapOnce, [] { m_hHeap.store(platform::heaps::heapCreate()); });
  platform::heaps::HeapHandle heap = m_hHeap.load();
  // As this operator is noexcept, a null result makes the new expression yield null without
  // running the constructor.
  if (heap == nullptr) return nullptr;
  return platform::heaps::heapAlloc(heap, size);
}

void qCDATA_Comm::operator delete(void* block) noexcept {
  platform::heaps::HeapHandle heap = m_hHeap.load();
  if (block == nullptr || heap == nullptr) return;
  // A refused free is tried again after a pause, so a call can block for about 10 * 25 = 250 ms.
  for (int attempt = 1; attempt <= kFreeTries; ++attempt) {
    if (platform::heaps::heapFree(heap, block)) return;
    std::this_thread::sleep_for(kFreePause);
  }
}

qCDATA_Comm::qCDATA_Comm(const void* buffer, std::uint32_t length) {
  length_ = 0;
  qCDATA_Comm_SetBuffer(buffer, length);
  // Empty leaves length_ and payload_ alone, so the bytes just stored survive it.
  Empty();
}

qCDATA_Comm::qCDATA_Comm(const qCDATA_Comm* other) {
  length_ = 0;
  Empty();
  // A null original yields an empty message stamped with the current time.
  if (other == nullptr) return;
  headerLength_ = 0;
  qCDATA_Comm_SetHeader(other->header_, other->headerLength_);
  qCDATA_Comm_SetBuffer(other->payload_, other->length_);
  direction_ = other->direction_;
  source_ = other->source_;
  destination_ = other->destination_;
  id_ = other->id_;
  function_ = other->function_;
  subFunction_ = other->subFunction_;
  flags_ = other->flags_;
  // Replaces the current time that Empty has put in.
  dateTime_ = other->dateTime_;
  sequence_ = other->sequence_;
  parameter_ = other->parameter_;
  qCDATA_Comm_SetSZ_DT(other->dateText_);
}

void qCDATA_Comm::Empty() {
  std::memset(&source_, 0, sizeof source_);
  std::memset(&destination_, 0, sizeof destination_);
  direction_ = 0;
  id_ = 0;
  function_ = 0;
  subFunction_ = 0;
  flags_ = 0;
  sequence_ = 0;
  parameter_ = 0;
  std::memset(header_, 0, sizeof header_);
  headerLength_ = 0;
  dateText_[0] = '\0';
  dateTime_ = static_cast<std::uint32_t>(std::time(nullptr));
}

void qCDATA_Comm::qCDATA_Comm_SetBuffer(const void* data, std::uint32_t n) {
  // The length is cut before the copy, so a longer source is never copied past payload_: 3000
  // becomes 2024.
  n = qCDATA_Comm_ValidateLen(n);
  if (data == nullptr) n = 0;
  // memmove: a caller may hand back a part of this very payload.
  if (n > 0) std::memmove(payload_, data, n);
  length_ = n;
}

void qCDATA_Comm::qCDATA_Comm_SetHeader(const void* bytes, int n) {
  headerLength_ = qCDATA_MemCopy(bytes, header_, kHeaderSize, n);
}

std::uint8_t* qCDATA_Comm::qCDATA_Comm_GetHeader(int& length) {
  length = headerLength_;
  return header_;
}

void qCDATA_Comm::qCDATA_Comm_SetSZ_DT(const char* text) {
  if (text == nullptr) return;
  // qCDATA_Copy counts the terminator in its size, so at most kDateTextSize - 2 characters are
  // kept.
  qCDATA_Copy(text, dateText_, kDateTextSize - 1);
}

void qCDATA_Comm::qCDATA_Comm_SetSrc(const QCommEndPoint* point) {
  if (point != nullptr) source_ = *point;
}

QCommEndPoint* qCDATA_Comm::qCDATA_Comm_GetSrc(QCommEndPoint* out) {
  if (out != nullptr) *out = source_;
  // The pointer leads into this record, so writing through it changes the message; out receives a
  // separate copy.
  return &source_;
}

void qCDATA_Comm::qCDATA_Comm_SetDst(const QCommEndPoint* point) {
  if (point != nullptr) destination_ = *point;
}

QCommEndPoint* qCDATA_Comm::qCDATA_Comm_GetDst(QCommEndPoint* out) {
  if (out != nullptr) *out = destination_;
  return &destination_;
}

int qCDATA_CompareEndPoint(const QCommEndPoint* a, const QCommEndPoint* b) {
  // The answer is 1 for equal, unlike memcmp; two nulls are equal, one null is not.
  if (a == nullptr || b == nullptr) return a == b ? 1 : 0;
  if (a->first != b->first || a->second != b->second || a->length != b->length) return 0;
  // A length above the record's 24 bytes compares the 24 it has.
  const std::size_t n = a->length < sizeof a->data ? a->length : sizeof a->data;
  return std::memcmp(a->data, b->data, n) == 0 ? 1 : 0;
}

qCDATA_Comm* qCDATA_Comm_New(const void* buffer, std::uint32_t length) {
  try {
    return new qCDATA_Comm(buffer, length);
  } catch (...) {
    return nullptr;
  }
}

qCDATA_Comm* qCDATA_Comm_New(const qCDATA_Comm* other) {
  try {
    return new qCDATA_Comm(other);
  } catch (...) {
    return nullptr;
  }
}

void qCDATA_Comm_Delete(qCDATA_Comm* object) { delete object; }
