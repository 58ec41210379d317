// zel_tcpip: the default task library of the service. Each side it is
// loaded for becomes one TCP link, with its settings below
// SOFTWARE\QUELMAR\ZELTCPIP\<parameter>.

#include <memory>

#include "SideTask.h"

extern "C" __attribute__((visibility("default"))) qCOS_Task* CreateTask(qCOS_Task* parent,
                                                                          const char* parameter) {
  try {
    const char* name = parameter != nullptr && parameter[0] != '\0' ? parameter : "TCPIP";
    auto side = std::make_unique<zeltcpip::SideTask>(parent, name);
    zeltcpip::readSettings(*side, name);
    // The service keeps the task for the life of the process.
    return side.release();
  } catch (...) {
    return nullptr;
  }
}
