// Viewer stand-in: the live-stream viewer livepane.exe, and any outside
// program the console starts for the operator (install it under the name
// the console runs; it records under that name).
//   livepane [ARGS...]
// Records its arguments exactly (records/<own name>.log, see startedLine).
// Under another name it ends there. As livepane it registers a window of
// class "TfLivePane" titled with its last argument on the window bus and
// ends on WM_CLOSE to that window, or when the program that started it ends.
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "relayprogram/RunRecord.h"
#include "windowbus/WindowHost.h"

namespace {

constexpr std::uint32_t kWmClose = 0x0010;

// The name it was started by, without folder and ".exe".
std::string ownName(const char* argv0) {
  std::string name = std::filesystem::path(argv0).filename().string();
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
  return name.empty() ? "livepane" : name;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = ownName(argv[0]);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!platform::relayprogram::appendRecord(name, platform::relayprogram::startedLine(args))) {
    std::cerr << name << ": cannot write its record\n";
    return 1;
  }
  if (name != "livepane") return 0;
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  bool closed = false;
  platform::windowbus::WindowHost host(
      "TfLivePane", args.empty() ? name : args.back(), static_cast<std::uint64_t>(::gettid()),
      [&](const platform::windowbus::Message& m) -> std::int64_t {
        if (m.code == kWmClose) closed = true;
        return 0;
      });
  if (!host.valid()) {
    std::cerr << name << ": " << host.error() << "\n";
    return 1;
  }
  while (!closed) {
    pollfd fd{host.fd(), POLLIN, 0};
    if (::poll(&fd, 1, -1) < 0) continue;
    host.dispatchPending();
  }
  platform::relayprogram::appendRecord(name, "closed");
  return 0;
}
