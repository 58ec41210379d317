// zel_tcpip: the default task library of the service. Each side it is
// loaded for becomes one TCP link, with its settings below
// SOFTWARE\QUELMAR\ZELTCPIP\<parameter>.

#include <array>
#include <memory>
#include <mutex>

#include "SideTask.h"

namespace {

// The service keeps every task for the life of the process and never
// deletes one; the library holds on to them so that they stay reachable.
constexpr std::size_t kMaxSides = 64;
std::mutex madeMutex;
std::array<zeltcpip::SideTask*, kMaxSides> made{};  // guarded by madeMutex
std::size_t madeCount = 0;                          // guarded by madeMutex

}  // namespace

extern "C" __attribute__((visibility("default"))) qCOS_Task* CreateTask(qCOS_Task* parent,
                                                                          const char* parameter) {
  try {
    const char* name = parameter != nullptr && parameter[0] != '\0' ? parameter : "TCPIP";
    std::scoped_lock lock(madeMutex);
    if (madeCount == kMaxSides) return nullptr;
    auto side = std::make_unique<zeltcpip::SideTask>(parent, name);
    zeltcpip::readSettings(*side, name);
    made[madeCount] = side.release();
    return made[madeCount++];
  } catch (...) {
    return nullptr;
  }
}
