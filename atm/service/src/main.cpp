// zelservice: the ATM service between the ATM application, the video system
// and a host.

#include <memory>

#include "CAtmService.h"

int main(int argc, char** argv) {
  // Read before anything is built: the usage needs no settings or library,
  // and a mistyped option builds, loads and logs nothing.
  switch (platform::ntservice::readCommandLine(argc, argv, kServiceName, kServiceName)) {
    case platform::ntservice::CommandLine::help:
      return 0;
    case platform::ntservice::CommandLine::refused:
      return 2;
    case platform::ntservice::CommandLine::run:
      break;
  }
  // Sockets need no start here. A service that cannot build its tasks ends
  // with a failure the service manager can see.
  std::unique_ptr<CAtmService> service;
  try {
    service = std::make_unique<CAtmService>(nullptr);
  } catch (...) {
    return 1;
  }
  g_service = service.get();
  service->qCOS_NTS_GoToService(argc, argv);
  service->retireSystemTask();
  service.reset();
  g_service = nullptr;
  return 0;
}
