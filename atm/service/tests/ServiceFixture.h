#pragma once
// Settings of the service on a fresh stand-in machine, for the tests.

#include <string>

#include "registry/RegKey.h"
#include "testing/TempRoot.h"

inline void putSetting(const std::string& key, const std::string& name, const std::string& value) {
  platform::registry::RegKey k;
  ASSERT_EQ(
      k.create(platform::registry::Hive::LocalMachine, "SOFTWARE\\QUELMAR\\ZELSERVICE\\" + key),
      platform::registry::kErrorSuccess);
  ASSERT_EQ(k.setString(name, value), platform::registry::kErrorSuccess);
}
