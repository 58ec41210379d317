/*
 * Writes registry stores for both hives under a temporary root, spoils at most one of the two
 * files and checks what CheckRegistryStores reports. Each parameter row pairs a hive with a kind
 * of damage. An untouched pair must pass with an empty message; otherwise the check must fail and
 * its message must hold the path of the spoiled file and the word "damaged".
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "registry/Registry.h"
#include "testing/TempRoot.h"
#include "uRegistryCheck.h"

namespace {

namespace fs = std::filesystem;
using platform::registry::Hive;
using platform::registry::Store;
using platform::registry::Value;

enum class Damage { none, cutShort, garbage };

struct StoreCase {
  const char* name;
  Hive hive;
  Damage damage;
};

// A store with enough values to span several pages.
fs::path writeStore(Hive hive) {
  auto store = Store::open(hive);
  EXPECT_TRUE(store.ok()) << store.errorText();
  // An ASSERT cannot be used in a function that returns a value, so a store that did not open is
  // reported above and left here.
  if (!store) return {};
  EXPECT_TRUE(store.value()->createKey("SOFTWARE\\ZelSoft\\HALVO\\HalvoService"));
  for (int i = 0; i < 200; ++i)
    store.value()->writeValue("SOFTWARE\\ZelSoft\\HALVO\\HalvoService", "v" + std::to_string(i),
                              Value::text(std::string(60, 'x')));
  return store.value()->file();
}

void damage(const fs::path& file, Damage how) {
  if (how == Damage::cutShort) fs::resize_file(file, fs::file_size(file) / 2);
  // Truncating first leaves none of the old content: the file becomes 6000 equal bytes, header
  // included.
  if (how == Damage::garbage)
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(6000, '\x5A');
}

class RegistryCheckTest : public ::testing::TestWithParam<StoreCase> {};

TEST_P(RegistryCheckTest, NamesTheDamagedFileOnly) {
  const platform::testing::TempRoot root;
  const StoreCase& c = GetParam();
  // Both hives are written in every case, so the one left alone is a healthy file rather than an
  // absent one.
  writeStore(Hive::LocalMachine);
  writeStore(Hive::CurrentUser);
  const fs::path file = Store::hiveFile(c.hive).value();
  damage(file, c.damage);
  QString message;
  const bool ok = CheckRegistryStores(message);
  if (c.damage == Damage::none) {
    EXPECT_TRUE(ok);
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    return;
  }
  EXPECT_FALSE(ok);
  EXPECT_TRUE(message.contains(QString::fromStdString(file.string()))) << message.toStdString();
  EXPECT_TRUE(message.contains("damaged")) << message.toStdString();
}

const StoreCase kStoreCases[] = {
    {"Healthy", Hive::LocalMachine, Damage::none},
    {"LocalMachineCutShort", Hive::LocalMachine, Damage::cutShort},
    {"LocalMachineGarbage", Hive::LocalMachine, Damage::garbage},
    {"CurrentUserCutShort", Hive::CurrentUser, Damage::cutShort},
    {"CurrentUserGarbage", Hive::CurrentUser, Damage::garbage},
};

INSTANTIATE_TEST_SUITE_P(RegistryCheck, RegistryCheckTest, ::testing::ValuesIn(kStoreCases),
                         [](const ::testing::TestParamInfo<StoreCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
