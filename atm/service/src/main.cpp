// zelservice: the ATM service between the ATM application, the video system
// and a host.

#include <memory>

#include "CAtmService.h"

int main(int argc, char** argv) {
  // Sockets need no start here. A service that cannot build its tasks ends
  // with a failure the service manager can see.
  std::unique_ptr<CAtmService> service;
  try {
    service = std::make_unique<CAtmService>(nullptr);
  } catch (...) {
    return 1;
  }
  g_service = service.get();
  const int ran = service->qCOS_NTS_GoToService(argc, argv);
  service->retireSystemTask();
  service.reset();
  g_service = nullptr;
  // A bad argument ends as in every program of ours: the usage and 2.
  return ran == qCOS_NTService::kCommandLineRefused ? 2 : 0;
}
