// Stand-in of the outside viewers (the picture viewer, the media player,
// the platform's player, the live-stream viewer) and of the operator's own
// programs: records how it was started, one line "started" followed by each
// argument in brackets, in records/<program>.log under its own program name.
// The others end there; the live-stream viewer ("livepane") registers a
// window of class "TfLivePane" titled with its last argument on the window
// bus and stays until WM_CLOSE reaches that window or the program that
// started it ends. --help alone prints the usage; no argument is refused.
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>

#include "relayprogram/RunRecord.h"
#include "windowbus/WindowHost.h"

namespace {

constexpr std::uint32_t kWmClose = 0x0010;

int runLivePane(const std::string& program, const std::string& title) {
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  bool closed = false;
  platform::windowbus::WindowHost host(
      "TfLivePane", title, static_cast<std::uint64_t>(::gettid()),
      [&](const platform::windowbus::Message& m) -> std::int64_t {
        if (m.code == kWmClose) closed = true;
        return 0;
      });
  if (!host.valid()) {
    std::cerr << program << ": " << host.error() << "\n";
    return 1;
  }
  while (!closed) {
    pollfd fd{host.fd(), POLLIN, 0};
    if (::poll(&fd, 1, -1) < 0) continue;
    host.dispatchPending();
  }
  return platform::relayprogram::appendRecord(program, "closed") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 1) return 2;
  const std::string program = std::filesystem::path(argv[0]).filename().string();
  // Any other argument is what the outside program would be given.
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << "usage: " << program << " [ARGUMENT...]   (recorded; livepane: the last one"
              << " titles its window)\n";
    return 0;
  }
  std::string line = "started";
  for (int i = 1; i < argc; ++i) line += std::string(" [") + argv[i] + "]";
  if (!platform::relayprogram::appendRecord(program, line)) return 1;
  if (program != "livepane" && program != "livepane.exe") return 0;
  return runLivePane(program, argc > 1 ? argv[argc - 1] : program);
}
