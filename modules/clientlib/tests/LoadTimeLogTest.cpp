// The older debug log of the ATM-object module, built when the module loads.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "clientlib/RegistryKey.h"
#include "namedlocks/NamedMutex.h"
#include "testing/TempRoot.h"

namespace {

TEST(LoadTimeLog, IsBuiltWhenTheModuleLoads) {
  platform::testing::TempRoot root;
  EXPECT_FALSE(RegistryKey("SOFTWARE\\Kavrel\\Veltrane").IsOpen());
  void* module = ::dlopen(TEST_KIOSK_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << ::dlerror();
  // Its settings were read and written back under the platform key itself.
  const RegistryKey key("SOFTWARE\\Kavrel\\Veltrane");
  EXPECT_EQ(key.GetString("Debug"), "0");
  EXPECT_EQ(key.GetString("DebugExtension"), "LOG");
  EXPECT_EQ(key.GetString("DebugQueueMaxLines"), "500");
  EXPECT_FALSE(RegistryKey("SOFTWARE\\Kavrel\\Veltrane\\Debug").IsOpen());
  // Its mutex, named after the host program's file, is open while it is loaded.
  EXPECT_TRUE(platform::locks::NamedMutex::open("clientlib_tests").valid());
  EXPECT_EQ(::dlclose(module), 0);
  EXPECT_FALSE(platform::locks::NamedMutex::open("clientlib_tests").valid());
}

}  // namespace
