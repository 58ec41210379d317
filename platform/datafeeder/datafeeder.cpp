// datafeeder stand-in: the outside data loader as the console-link module
// sees it.
//   datafeeder [--title TEXT]
// Registers its window on the window bus under the loader's title (another
// version's with --title), records how it was started
// (records/datafeeder.log), prints and records "ready" once it can be found,
// and runs until WM_CLOSE to its window or SIGTERM, SIGINT or SIGHUP; its
// standard input is not read (a program started from the platform gets
// /dev/null). Filling the database is loadersim's job.
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "relayprogram/EndSignal.h"
#include "relayprogram/RunRecord.h"
#include "windowbus/WindowHost.h"

namespace {

constexpr std::uint32_t kWmClose = 0x0010;
constexpr const char* kTitle = "Data Loader For Monitoring - version 4.7.8";
constexpr const char* kUsage = "usage: datafeeder [--title TEXT]\n";

}  // namespace

int main(int argc, char** argv) {
  std::string title = kTitle;
  std::string started = "started";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--title" && i + 1 < argc) {
      title = argv[++i];
      started += " --title \"" + title + "\"";
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  platform::relayprogram::appendRecord("datafeeder", started);
  const platform::relayprogram::EndSignal ending;
  if (!ending.valid()) {
    std::cerr << "datafeeder: no signal descriptor\n";
    return 1;
  }
  bool closed = false;
  platform::windowbus::WindowHost host("TfLoader", title, static_cast<std::uint64_t>(::gettid()),
                                       [&](const platform::windowbus::Message& m) -> std::int64_t {
                                         if (m.code == kWmClose) closed = true;
                                         return 0;
                                       });
  if (!host.valid()) {
    std::cerr << "datafeeder: " << host.error() << "\n";
    return 1;
  }
  platform::relayprogram::appendRecord("datafeeder", "ready");
  std::cout << "ready" << std::endl;
  bool signalled = false;
  while (!closed && !signalled) {
    std::vector<pollfd> fds{{ending.fd(), POLLIN, 0}, {host.fd(), POLLIN, 0}};
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    signalled = fds[0].revents != 0;
    if (!signalled) host.dispatchPending();
  }
  platform::relayprogram::appendRecord("datafeeder", closed ? "closed" : "ended by a signal");
  return 0;
}
