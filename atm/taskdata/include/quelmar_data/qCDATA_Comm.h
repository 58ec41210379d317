#pragma once
// qCDATA_Comm: the message object that carries every frame, received record
// and error report between the tasks of the ATM side. Objects live on one
// private heap of this library and are made and freed only through
// qCDATA_Comm_New and qCDATA_Comm_Delete, so any library may free what
// another one made. One task owns an object at a time; ownership passes with
// the message that carries it. The heap is Thread: any; an object is used
// by its one owner. The length never exceeds the payload's 2,024 bytes.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "heaps/Heaps.h"

// The address record carried twice by a message; copied and compared, never
// interpreted.
struct QCommEndPoint {
  std::uint32_t first;
  std::uint32_t second;
  std::uint32_t length;  // data bytes in use, 0 to 24
  std::uint8_t data[24];
};
static_assert(sizeof(QCommEndPoint) == 36);
static_assert(offsetof(QCommEndPoint, data) == 12);

// 1 when both words, the length and that many data bytes (at most 24) match.
int qCDATA_CompareEndPoint(const QCommEndPoint* a, const QCommEndPoint* b);

class qCDATA_Comm {
 public:
  static constexpr std::uint32_t kPayloadSize = 2024;
  static constexpr int kHeaderSize = 16;
  static constexpr int kDateTextSize = 32;

  // The private heap, created on first use, once for the process.
  static std::atomic<platform::heaps::HeapHandle> m_hHeap;

  // A zero-filled block of the private heap; null without memory.
  static void* operator new(std::size_t size) noexcept;
  // Gives the block back (up to 10 tries, 25 ms apart); null, or no heap, is ignored.
  static void operator delete(void* block) noexcept;

  // The payload as qCDATA_Comm_SetBuffer sets it; every other field empty.
  qCDATA_Comm(const void* buffer, std::uint32_t length);
  // A copy of `other` (its date-time and sequence included); an empty object
  // with length 0 when other is null.
  explicit qCDATA_Comm(const qCDATA_Comm* other);
  qCDATA_Comm(const qCDATA_Comm&) = delete;
  qCDATA_Comm& operator=(const qCDATA_Comm&) = delete;

  std::uint32_t qCDATA_Comm_GetAllocSize() const { return kPayloadSize; }
  std::uint32_t qCDATA_Comm_ValidateLen(std::uint32_t n) const {
    return n < kPayloadSize ? n : kPayloadSize;
  }

  // n is cut to 2,024; copies n bytes of data into the payload.
  void qCDATA_Comm_SetBuffer(const void* data, std::uint32_t n);
  std::uint8_t* qCDATA_Comm_GetBuffer() { return payload_; }
  const std::uint8_t* qCDATA_Comm_GetBuffer() const { return payload_; }
  // Cut to 2,024: the object never claims more than its payload holds.
  void qCDATA_Comm_SetLength(std::uint32_t n) { length_ = qCDATA_Comm_ValidateLen(n); }
  std::uint32_t qCDATA_Comm_GetLength() const { return qCDATA_Comm_ValidateLen(length_); }

  // Copies at most 16 bytes; the count copied becomes the header length.
  void qCDATA_Comm_SetHeader(const void* bytes, int n);
  // The header's address; its length is stored into `length`.
  std::uint8_t* qCDATA_Comm_GetHeader(int& length);

  // Keeps at most 30 characters; null leaves the text as it was.
  void qCDATA_Comm_SetSZ_DT(const char* text);
  const char* qCDATA_Comm_GetSZ_DT() const { return dateText_; }

  // Copy the whole end point in or out (nothing for null); the getters
  // always answer the address of the object's own end point.
  void qCDATA_Comm_SetSrc(const QCommEndPoint* point);
  QCommEndPoint* qCDATA_Comm_GetSrc(QCommEndPoint* out);
  void qCDATA_Comm_SetDst(const QCommEndPoint* point);
  QCommEndPoint* qCDATA_Comm_GetDst(QCommEndPoint* out);

  std::uint32_t qCDATA_Comm_GetDirection() const { return direction_; }
  void qCDATA_Comm_SetDirection(std::uint32_t v) { direction_ = v; }
  // Seconds since 1970.
  std::uint32_t qCDATA_Comm_GetDT() const { return dateTime_; }
  void qCDATA_Comm_SetDT(std::uint32_t v) { dateTime_ = v; }
  std::uint32_t qCDATA_Comm_GetSeq() const { return sequence_; }
  void qCDATA_Comm_SetSeq(std::uint32_t v) { sequence_ = v; }
  std::uint32_t qCDATA_Comm_GetId() const { return id_; }
  void qCDATA_Comm_SetId(std::uint32_t v) { id_ = v; }
  std::uint32_t qCDATA_Comm_GetFunc() const { return function_; }
  void qCDATA_Comm_SetFunc(std::uint32_t v) { function_ = v; }
  std::uint32_t qCDATA_Comm_GetSubFunc() const { return subFunction_; }
  void qCDATA_Comm_SetSubFunc(std::uint32_t v) { subFunction_ = v; }
  std::uint32_t qCDATA_Comm_GetFlags() const { return flags_; }
  void qCDATA_Comm_SetFlags(std::uint32_t v) { flags_ = v; }
  std::uint32_t qCDATA_Comm_GetParam() const { return parameter_; }
  void qCDATA_Comm_SetParam(std::uint32_t v) { parameter_ = v; }

 protected:
  // Clears everything but the payload and its length; the date-time becomes now.
  void Empty();

 private:
  friend struct CommLayout;

  QCommEndPoint source_;
  QCommEndPoint destination_;
  std::uint32_t direction_;
  std::uint32_t dateTime_;
  std::uint32_t sequence_;
  std::uint32_t length_;
  std::uint32_t id_;
  std::uint32_t function_;
  std::uint32_t subFunction_;
  std::uint32_t flags_;
  std::uint32_t parameter_;
  std::int32_t headerLength_;
  std::uint8_t header_[kHeaderSize];
  char dateText_[kDateTextSize];
  std::uint8_t payload_[kPayloadSize];
};

// A new object holding (buffer, length); null without memory.
qCDATA_Comm* qCDATA_Comm_New(const void* buffer, std::uint32_t length);
// A new copy of `other`; null without memory.
qCDATA_Comm* qCDATA_Comm_New(const qCDATA_Comm* other);
// Gives the object back to the private heap; null is ignored.
void qCDATA_Comm_Delete(qCDATA_Comm* object);
