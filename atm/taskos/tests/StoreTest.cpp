/*
 * Drives qCOS_Store through its public operations and checks the outcome in two ways: by the 1 or
 * 0 that a call answers, and by reading the registry directly, past the store. The fixture gives
 * each test its own temporary root and a text store over volumes B and C. Tests that need numbers,
 * or another volume, build further stores on the same root path, so that several stores meet in
 * one key. Keys are written first, then read, listed, renamed or deleted.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "quelmar_os/qCOS_Store.h"
#include "registry/RegKey.h"
#include "testing/TempRoot.h"

namespace {

namespace reg = platform::registry;

// The registry's type code for a 32-bit number. A store takes it in place of kTypeText, and
// enumeration reports it back as the value's type.
constexpr std::uint32_t kDword = 4;

// The position in this table is the volume number the store takes: 0 is B, 1 is C, and 2 is the
// first number out of range.
const char* const kVolumes[] = {"B", "C"};

class StoreTest : public ::testing::Test {
 protected:
  // The raw registry, to see what the store did.
  reg::Value raw(const std::string& key, const std::string& name) {
    reg::RegKey k;
    reg::Value v;
    // A key that cannot be opened gives a default Value, so a comparison with real contents fails
    // without a separate check that the key exists.
    if (k.open(reg::Hive::LocalMachine, key) != reg::kErrorSuccess) return v;
    k.queryValue(name, v);
    return v;
  }
  bool keyExists(const std::string& key) {
    reg::RegKey k;
    return k.open(reg::Hive::LocalMachine, key) == reg::kErrorSuccess;
  }
  std::vector<std::string> subKeys(const std::string& key) {
    reg::RegKey k;
    std::vector<std::string> names;
    if (k.open(reg::Hive::LocalMachine, key) == reg::kErrorSuccess) k.subKeyNames(names);
    return names;
  }

  // Declared before store_, so it is built first and destroyed last: the store lives wholly within
  // the temporary root.
  platform::testing::TempRoot root_;
  qCOS_Store store_{"SOFTWARE\\A\\", kVolumes, 2, qCOS_Store::kTypeText};
};

TEST_F(StoreTest, AddressesRootVolumeKeyAndTheDefaultValue) {
  // Without a value name the data goes to the value named VALUE. The path is root, volume and key:
  // volume 1 and "D" give SOFTWARE\A\C\D.
  ASSERT_EQ(store_.qCOS_Store_Put(1, "D", "hello", 5), 1);
  EXPECT_EQ(raw("SOFTWARE\\A\\C\\D", "VALUE"), reg::Value::text("hello"));
  ASSERT_EQ(store_.qCOS_Store_Ins(0, "E", "x", 1), 1);
  EXPECT_EQ(raw("SOFTWARE\\A\\B\\E", "VALUE"), reg::Value::text("x"));
  ASSERT_EQ(store_.qCOS_Store_Put(1, "D", "PORT", "1024", 4), 1);

  char buffer[16];
  ASSERT_EQ(store_.qCOS_Store_Get(1, "D", buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "hello");
  EXPECT_EQ(store_.qCOS_Store_GetDataLen(), 5u);
  // Key and value names match in any case: "d" and "port" find what was stored as "D" and "PORT".
  ASSERT_EQ(store_.qCOS_Store_Get(1, "d", "port", buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "1024");

  // A store built with a type alone and given its root and volumes afterwards must reach the same
  // keys as one built in one step.
  qCOS_Store later(qCOS_Store::kTypeText);
  later.qCOS_Store_SetRoot("SOFTWARE\\A\\");
  later.qCOS_Store_SetVolumes(2, kVolumes);
  EXPECT_EQ(later.qCOS_Store_Get(1, "D", buffer, sizeof buffer), 1);
}

TEST_F(StoreTest, VolumesOutOfRangeAndOverlongPathsAnswerZero) {
  char buffer[16] = "x";
  std::uint32_t length = sizeof buffer, type = 0;
  // With two volumes the valid numbers are 0 and 1, so -1 and 2 are the nearest wrong ones on
  // either side.
  for (int volume : {-1, 2}) {
    EXPECT_EQ(store_.qCOS_Store_SetVolume(volume), 0);
    EXPECT_EQ(store_.qCOS_Store_Put(volume, "D", "v", 1), 0);
    EXPECT_EQ(store_.qCOS_Store_Get(volume, "D", buffer, sizeof buffer), 0);
    EXPECT_EQ(store_.qCOS_Store_Del(volume, "D"), 0);
    EXPECT_EQ(store_.qCOS_Store_Del(volume, "D", "VALUE"), 0);
    EXPECT_EQ(store_.qCOS_Store_SetSearchPath(volume), 0);
    EXPECT_EQ(store_.qCOS_Store_GetFirst(volume, buffer, sizeof buffer), 0);
    EXPECT_EQ(store_.qCOS_Store_GetFirst(volume, buffer, sizeof buffer, buffer, length, type), 0);
    EXPECT_EQ(store_.qCOS_Store_Rename(volume, "D", "E"), 0);
  }
  const std::string longKey(250, 'k');
  EXPECT_EQ(store_.qCOS_Store_SetPath(0, longKey.c_str()), 0);
  EXPECT_EQ(store_.qCOS_Store_Put(0, longKey.c_str(), "v", 1), 0);
}

TEST_F(StoreTest, TextValuesFitTheirBufferWithATerminator) {
  struct Case {
    std::uint32_t stored;  // bytes written: 9 letters, or 9 letters and their terminator
    std::uint32_t size;
    int result;
  };
  // The buffer must be larger than the stored bytes, because a terminator is added even when one
  // was stored: 9 bytes fit in 10, but 10 bytes need 11.
  const Case cases[] = {{9, 10, 1}, {10, 10, 0}, {10, 11, 1}, {9, 9, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(store_.qCOS_Store_Put(0, "T", "NINE", "123456789", c.stored), 1);
    char buffer[16];
    // The fill makes writes visible: a refused read must clear the first byte, yet leave the byte
    // just past the given size as 'X'.
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(store_.qCOS_Store_Get(0, "T", "NINE", buffer, c.size), c.result)
        << c.stored << " " << c.size;
    if (c.result == 1) {
      EXPECT_STREQ(buffer, "123456789");
    } else {
      EXPECT_EQ(buffer[0], '\0');
      EXPECT_EQ(buffer[c.size], 'X');
    }
  }
  ASSERT_EQ(store_.qCOS_Store_Put(0, "T", "EMPTY", "", 0), 1);
  // An empty value answers 0 just as a missing one does, so the result cannot tell them apart. The
  // old text shows that the buffer is emptied as well.
  char buffer[8] = "full";
  EXPECT_EQ(store_.qCOS_Store_Get(0, "T", "EMPTY", buffer, sizeof buffer), 0);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(store_.qCOS_Store_Get(0, "T", "MISSING", buffer, sizeof buffer), 0);
  EXPECT_EQ(store_.qCOS_Store_Get(0, "NOKEY", buffer, sizeof buffer), 0);
}

TEST_F(StoreTest, NumberValuesKeepTheirBytes) {
  qCOS_Store numbers("SOFTWARE\\A\\", kVolumes, 2, kDword);
  const std::uint32_t value = 10000;
  ASSERT_EQ(numbers.qCOS_Store_Put(0, "N", "POLL", &value, 4), 1);
  EXPECT_EQ(raw("SOFTWARE\\A\\B\\N", "POLL"), reg::Value::dword(10000));
  // Two words, because the size rule holds for numbers too: 4 bytes are read into 8, while a
  // buffer of exactly 4 is refused.
  std::uint32_t out[2] = {};
  EXPECT_EQ(numbers.qCOS_Store_Get(0, "N", "POLL", out, sizeof out), 1);
  EXPECT_EQ(out[0], 10000u);
  EXPECT_EQ(numbers.qCOS_Store_GetDataLen(), 4u);
  EXPECT_EQ(numbers.qCOS_Store_Get(0, "N", "POLL", out, 4), 0);  // must be shorter than the buffer
}

TEST_F(StoreTest, EnumeratesSubKeysAndValues) {
  for (const char* key : {"K1", "K2", "K3"}) ASSERT_EQ(store_.qCOS_Store_Put(0, key, "v", 1), 1);
  std::vector<std::string> names;
  char name[8];
  // GetFirst begins the listing and GetNext carries it on. The position is kept in the store, so
  // one store runs one listing at a time.
  for (int rc = store_.qCOS_Store_GetFirst(0, name, sizeof name); rc == 1;
       rc = store_.qCOS_Store_GetNext(name, sizeof name))
    names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"K1", "K2", "K3"}));
  EXPECT_EQ(store_.qCOS_Store_GetNext(name, sizeof name), 0);  // closed at the end
  EXPECT_EQ(store_.qCOS_Store_GetFirst(0, name, 2), 0);        // "K1" needs 3 bytes

  // Values of volume C's key itself: put them there through a store whose volume is C\V.
  const char* const inner[] = {"C\\V"};
  qCOS_Store values("SOFTWARE\\A\\", inner, 1, qCOS_Store::kTypeText);
  const char* const rootOnly[] = {"C"};
  qCOS_Store writer("SOFTWARE\\A\\", rootOnly, 1, qCOS_Store::kTypeText);
  // The stored 5 bytes include the terminator, yet the listing below reports a length of 4 for
  // this text.
  ASSERT_EQ(writer.qCOS_Store_Put(0, "V", "HOST", "bank\0", 5), 1);
  qCOS_Store dwords("SOFTWARE\\A\\", rootOnly, 1, kDword);
  const std::uint32_t port = 1024;
  ASSERT_EQ(dwords.qCOS_Store_Put(0, "V", "PORT", &port, 4), 1);

  struct Seen {
    std::string name;
    std::uint32_t length;
    std::uint32_t type;
  };
  std::vector<Seen> seen;
  char data[16];
  std::uint32_t length = sizeof data, type = 0;
  for (int rc = values.qCOS_Store_GetFirst(0, name, sizeof name, data, length, type); rc == 1;
       rc = values.qCOS_Store_GetNext(name, sizeof name, data, length, type)) {
    seen.push_back({name, length, type});
    // Only text can be compared as a string; PORT's data is four raw bytes.
    if (type == 1) {
      EXPECT_STREQ(data, "bank");
    }
    // The length goes in as the buffer's size and comes out as the value's length. Without this
    // reset the next call would believe the buffer held only 4 bytes.
    length = sizeof data;
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].name, "HOST");
  EXPECT_EQ(seen[0].length, 4u);
  EXPECT_EQ(seen[0].type, 1u);
  EXPECT_EQ(seen[1].name, "PORT");
  EXPECT_EQ(seen[1].length, 4u);
  EXPECT_EQ(seen[1].type, kDword);
  length = 4;  // room for 3 bytes: the text of 5 does not fit
  EXPECT_EQ(values.qCOS_Store_GetFirst(0, name, sizeof name, data, length, type), 0);
}

TEST_F(StoreTest, DeletesKeysWithTheirSubKeysAndSingleValues) {
  ASSERT_EQ(store_.qCOS_Store_Put(0, "K", "A", "1", 1), 1);
  ASSERT_EQ(store_.qCOS_Store_Put(0, "K", "B", "2", 1), 1);
  ASSERT_EQ(store_.qCOS_Store_Put(0, "K\\SUB", "v", 1), 1);
  EXPECT_EQ(store_.qCOS_Store_Del(0, "K", "A"), 1);
  EXPECT_EQ(store_.qCOS_Store_Del(0, "K", "A"), 0);
  EXPECT_EQ(raw("SOFTWARE\\A\\B\\K", "B"), reg::Value::text("2"));
  // K still holds value B and the subkey SUB at this point, so the delete has to take a key that
  // is not empty.
  EXPECT_EQ(store_.qCOS_Store_Del(0, "K"), 1);
  EXPECT_FALSE(keyExists("SOFTWARE\\A\\B\\K"));
  EXPECT_EQ(store_.qCOS_Store_Del(0, "K"), 0);
  EXPECT_EQ(store_.qCOS_Store_Del(0, ""), 0);  // never the volume itself
  EXPECT_TRUE(keyExists("SOFTWARE\\A\\B"));
}

TEST_F(StoreTest, RenameMovesValuesAndDropsSubKeys) {
  ASSERT_EQ(store_.qCOS_Store_Put(0, "OLD", "A", "1", 1), 1);
  ASSERT_EQ(store_.qCOS_Store_Put(0, "OLD", "B", "22\0", 3), 1);
  qCOS_Store numbers("SOFTWARE\\A\\", kVolumes, 2, kDword);
  const std::uint32_t n = 7;
  // A second store writes a number into the same key, so the rename made through the text store
  // must carry over each value's own type.
  ASSERT_EQ(numbers.qCOS_Store_Put(0, "OLD", "N", &n, 4), 1);
  ASSERT_EQ(store_.qCOS_Store_Put(0, "OLD\\SUB", "v", 1), 1);

  ASSERT_EQ(store_.qCOS_Store_Rename(0, "OLD", "NEW"), 1);
  EXPECT_FALSE(keyExists("SOFTWARE\\A\\B\\OLD"));
  EXPECT_EQ(raw("SOFTWARE\\A\\B\\NEW", "A"), reg::Value::text("1"));
  reg::Value withTerminator = reg::Value::text("22");
  withTerminator.data.push_back(0);
  EXPECT_EQ(raw("SOFTWARE\\A\\B\\NEW", "B"), withTerminator);  // the exact bytes move
  EXPECT_EQ(raw("SOFTWARE\\A\\B\\NEW", "N"), reg::Value::dword(7));
  EXPECT_TRUE(subKeys("SOFTWARE\\A\\B\\NEW").empty());

  // Writing to BARE\SUB creates BARE without any values. As subkeys are dropped, the renamed key
  // would be bare, and it gets an empty text named VALUE instead.
  ASSERT_EQ(store_.qCOS_Store_Put(0, "BARE\\SUB", "v", 1), 1);
  ASSERT_EQ(store_.qCOS_Store_Rename(0, "BARE", "DONE"), 1);
  EXPECT_EQ(raw("SOFTWARE\\A\\B\\DONE", "VALUE"), (reg::Value{reg::ValueType::String, {}}));
  EXPECT_FALSE(keyExists("SOFTWARE\\A\\B\\BARE"));
}

TEST_F(StoreTest, RenameOntoItselfOrItsOwnSubKeyIsRefusedAndLosesNothing) {
  ASSERT_EQ(store_.qCOS_Store_Put(0, "KEEP", "A", "1", 1), 1);
  ASSERT_EQ(store_.qCOS_Store_Put(0, "KEEP\\SUB", "v", 1), 1);
  // The targets are the key itself, in another case and with a trailing backslash, then an
  // existing subkey and a path not yet there. A rename removes the old key with its subkeys, so a
  // target inside it would be lost too.
  for (const char* target : {"KEEP", "keep", "KEEP\\", "KEEP\\SUB", "Keep\\New\\Deeper"}) {
    EXPECT_EQ(store_.qCOS_Store_Rename(0, "KEEP", target), 0) << target;
    EXPECT_EQ(raw("SOFTWARE\\A\\B\\KEEP", "A"), reg::Value::text("1")) << target;
    EXPECT_EQ(raw("SOFTWARE\\A\\B\\KEEP\\SUB", "VALUE"), reg::Value::text("v")) << target;
  }
  // The refusal must also leave no half-made target behind.
  EXPECT_FALSE(keyExists("SOFTWARE\\A\\B\\KEEP\\New"));
}

}  // namespace
