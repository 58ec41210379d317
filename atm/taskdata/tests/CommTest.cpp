/*
 * Checks message records from outside: what a new or copied one holds, how lengths, header and
 * date text are cut, and how end points compare. Two further tests watch the count of live blocks
 * on the records' heap, once with objects made in a separately loaded library and once with many
 * threads. Each compares the count before and after, so blocks that already exist do not matter.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "quelmar_data/qCDATA_Comm.h"

namespace {

// Records live on their own heap, so the smart pointer must release them through
// qCDATA_Comm_Delete.
struct CommDeleter {
  void operator()(qCDATA_Comm* c) const { qCDATA_Comm_Delete(c); }
};
using CommPtr = std::unique_ptr<qCDATA_Comm, CommDeleter>;

// Counts blocks on the shared heap, whichever library allocated them.
std::size_t liveComms() { return platform::heaps::heapLiveBlocks(qCDATA_Comm::m_hHeap.load()); }

bool allZero(const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

TEST(CommTest, NewFromBytesIsEmptyBesidesThePayloadAndZeroFilledBeyondIt) {
  // Taken before the object is made, so the object's own time stamp cannot be earlier.
  const std::time_t before = std::time(nullptr);
  CommPtr c(qCDATA_Comm_New("abc", 3));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->qCDATA_Comm_GetLength(), 3u);
  EXPECT_EQ(std::memcmp(c->qCDATA_Comm_GetBuffer(), "abc", 3), 0);
  // The rest of the payload must be zero, not left over from an earlier use of the block.
  EXPECT_TRUE(allZero(c->qCDATA_Comm_GetBuffer() + 3, qCDATA_Comm::kPayloadSize - 3));
  EXPECT_GE(static_cast<std::time_t>(c->qCDATA_Comm_GetDT()), before);
  EXPECT_STREQ(c->qCDATA_Comm_GetSZ_DT(), "");
  QCommEndPoint zero{};
  EXPECT_EQ(qCDATA_CompareEndPoint(c->qCDATA_Comm_GetSrc(nullptr), &zero), 1);
  EXPECT_EQ(qCDATA_CompareEndPoint(c->qCDATA_Comm_GetDst(nullptr), &zero), 1);

  CommPtr empty(qCDATA_Comm_New(nullptr, 0));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->qCDATA_Comm_GetLength(), 0u);
}

TEST(CommTest, LengthNeverExceedsThePayload) {
  std::vector<std::uint8_t> big(3000);
  // The pattern repeats every 256 bytes, so a shifted copy would show in the comparison.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i);
  CommPtr c(qCDATA_Comm_New(big.data(), 3000));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->qCDATA_Comm_GetLength(), 2024u);
  EXPECT_EQ(std::memcmp(c->qCDATA_Comm_GetBuffer(), big.data(), 2024), 0);
  EXPECT_EQ(c->qCDATA_Comm_ValidateLen(3000), 2024u);
  EXPECT_EQ(c->qCDATA_Comm_GetAllocSize(), 2024u);
  // Setting the length directly is held to the same limit as filling the buffer.
  c->qCDATA_Comm_SetLength(3000);
  EXPECT_EQ(c->qCDATA_Comm_GetLength(), 2024u);
  c->qCDATA_Comm_SetLength(5);
  EXPECT_EQ(c->qCDATA_Comm_GetLength(), 5u);
}

TEST(CommTest, CopyKeepsEveryFieldOfTheOriginal) {
  CommPtr c(qCDATA_Comm_New("frame", 5));
  ASSERT_TRUE(c);
  // Each field gets a value of its own, so a copy that mixes up two fields fails.
  QCommEndPoint src{1, 2, 3, {'x', 'y', 'z'}};
  QCommEndPoint dst{4, 5, 0, {}};
  c->qCDATA_Comm_SetSrc(&src);
  c->qCDATA_Comm_SetDst(&dst);
  // Far from the current time, so a copy that kept its own creation stamp would be noticed.
  c->qCDATA_Comm_SetDT(1000);
  c->qCDATA_Comm_SetSeq(7);
  c->qCDATA_Comm_SetId(8);
  c->qCDATA_Comm_SetFunc(9);
  c->qCDATA_Comm_SetSubFunc(10);
  c->qCDATA_Comm_SetFlags(11);
  c->qCDATA_Comm_SetParam(12);
  c->qCDATA_Comm_SetDirection(13);
  c->qCDATA_Comm_SetHeader("HEAD", 4);
  c->qCDATA_Comm_SetSZ_DT("2024-01-02 03:04:05");

  CommPtr copy(qCDATA_Comm_New(c.get()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->qCDATA_Comm_GetDT(), 1000u);
  EXPECT_EQ(copy->qCDATA_Comm_GetSeq(), 7u);
  EXPECT_EQ(copy->qCDATA_Comm_GetId(), 8u);
  EXPECT_EQ(copy->qCDATA_Comm_GetFunc(), 9u);
  EXPECT_EQ(copy->qCDATA_Comm_GetSubFunc(), 10u);
  EXPECT_EQ(copy->qCDATA_Comm_GetFlags(), 11u);
  EXPECT_EQ(copy->qCDATA_Comm_GetParam(), 12u);
  EXPECT_EQ(copy->qCDATA_Comm_GetDirection(), 13u);
  EXPECT_EQ(copy->qCDATA_Comm_GetLength(), 5u);
  EXPECT_EQ(std::memcmp(copy->qCDATA_Comm_GetBuffer(), "frame", 5), 0);
  EXPECT_STREQ(copy->qCDATA_Comm_GetSZ_DT(), "2024-01-02 03:04:05");
  int headerLength = 0;
  EXPECT_EQ(std::memcmp(copy->qCDATA_Comm_GetHeader(headerLength), "HEAD", 4), 0);
  EXPECT_EQ(headerLength, 4);
  QCommEndPoint out{};
  copy->qCDATA_Comm_GetSrc(&out);
  EXPECT_EQ(qCDATA_CompareEndPoint(&out, &src), 1);
  EXPECT_EQ(qCDATA_CompareEndPoint(copy->qCDATA_Comm_GetDst(nullptr), &dst), 1);

  // Copying from null must give a usable empty record, not a null pointer.
  CommPtr fromNull(qCDATA_Comm_New(static_cast<const qCDATA_Comm*>(nullptr)));
  ASSERT_TRUE(fromNull);
  EXPECT_EQ(fromNull->qCDATA_Comm_GetLength(), 0u);
}

TEST(CommTest, HeaderAndDateTextAreCut) {
  CommPtr c(qCDATA_Comm_New(nullptr, 0));
  ASSERT_TRUE(c);
  const char twenty[] = "0123456789ABCDEFGHIJ";
  int length = -1;
  c->qCDATA_Comm_SetHeader(twenty, 20);
  c->qCDATA_Comm_GetHeader(length);
  EXPECT_EQ(length, 16);
  // A count of 0 clears the header length.
  c->qCDATA_Comm_SetHeader(twenty, 0);
  c->qCDATA_Comm_GetHeader(length);
  EXPECT_EQ(length, 0);

  c->qCDATA_Comm_SetSZ_DT("0123456789012345678901234567890123456789");
  // 40 characters are offered and 30 kept, as qCDATA_Comm_SetSZ_DT passes a size of 31 including
  // the terminator.
  EXPECT_EQ(std::strlen(c->qCDATA_Comm_GetSZ_DT()), 30u);
  // Null is ignored, so the earlier text stays.
  c->qCDATA_Comm_SetSZ_DT(nullptr);
  EXPECT_EQ(std::strlen(c->qCDATA_Comm_GetSZ_DT()), 30u);
}

TEST(CommTest, EndPointsCompareTheirUsedBytesOnly) {
  QCommEndPoint a{1, 2, 3, {'a', 'b', 'c', 'd'}};
  QCommEndPoint b{1, 2, 3, {'a', 'b', 'c', 'X'}};
  // The fourth bytes differ, but with length 3 they are not compared.
  EXPECT_EQ(qCDATA_CompareEndPoint(&a, &b), 1);
  a.length = 4;
  b.length = 4;
  EXPECT_EQ(qCDATA_CompareEndPoint(&a, &b), 0);
  b.length = 3;
  // Different lengths decide before the bytes are looked at.
  EXPECT_EQ(qCDATA_CompareEndPoint(&a, &b), 0);
  // A length past the record compares the 24 bytes it has.
  a.length = b.length = 1000;
  // Makes all 24 bytes equal again; reading 1000 would run far beyond the record.
  b.data[3] = 'd';
  EXPECT_EQ(qCDATA_CompareEndPoint(&a, &b), 1);
}

TEST(CommTest, ObjectsMadeInOneLibraryAreFreedFromAnother) {
  qCDATA_Comm_Delete(nullptr);
  // RTLD_LOCAL keeps the maker's symbols out of the lookup for libraries loaded later, so makeComm
  // is fetched with dlsym.
  void* maker = dlopen(COMM_MAKER_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(maker, nullptr) << dlerror();
  using MakeFn = qCDATA_Comm* (*)(const char*, unsigned);
  // dlsym gives an untyped address, so MakeFn must match makeComm's signature; the compiler cannot
  // check it.
  auto make = reinterpret_cast<MakeFn>(dlsym(maker, "makeComm"));
  ASSERT_NE(make, nullptr);

  const std::size_t before = liveComms();
  std::vector<qCDATA_Comm*> made;
  for (int i = 0; i < 5; ++i) made.push_back(make("hello", 5));
  // Five more blocks in this program's count show that both libraries use one heap.
  EXPECT_EQ(liveComms(), before + 5);
  for (qCDATA_Comm* c : made) {
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->qCDATA_Comm_GetSeq(), 42u);
    qCDATA_Comm_Delete(c);
  }
  EXPECT_EQ(liveComms(), before);
  // Unloaded only after the objects are gone and counted.
  dlclose(maker);
}

TEST(CommTest, ThreadsMakeAndFreeObjectsAtOnce) {
  const std::size_t before = liveComms();
  std::vector<std::thread> threads;
  // 8 threads make 200 originals and 200 copies each, 3200 objects in all.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 200; ++i) {
        qCDATA_Comm* c = qCDATA_Comm_New("x", 1);
        qCDATA_Comm* copy = qCDATA_Comm_New(c);
        // The original goes first, so the copy must not depend on it.
        qCDATA_Comm_Delete(c);
        qCDATA_Comm_Delete(copy);
      }
    });
  }
  // The count is steady only once the threads have ended.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(liveComms(), before);
}

}  // namespace
