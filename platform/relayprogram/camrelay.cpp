// camrelay stand-in: the outside relay program as the relay configuration
// module sees it.
//   camrelay [--no-window] [--port N]
// Registers the window "camrelay" on the window bus (unless --no-window) and,
// with --port, listens on 127.0.0.1:N (0: any free port) for the management
// command "STOP_CRLY". Prints "ready <port>" once it can be reached, then
// ends on WM_USER+7 to its window, on "STOP_CRLY", or when its standard input
// closes. Everything it gets is recorded (records/camrelay.log) and printed.
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "relayprogram/RunRecord.h"
#include "relayprogram/StopListener.h"
#include "windowbus/WindowHost.h"

namespace {

using namespace platform;

constexpr std::uint32_t kWmStopRelay = 0x407;  // WM_USER + 7
constexpr const char* kStopCommand = "STOP_CRLY";
constexpr int kCommandTimeoutMs = 2000;

void note(const std::string& line) {
  relayprogram::appendRecord("camrelay", line);
  std::cout << line << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  bool window = true;
  int port = -1;
  std::string started = "started";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    started += " " + arg;
    if (arg == "--no-window") {
      window = false;
    } else if (arg == "--port" && i + 1 < argc) {
      port = std::stoi(argv[++i]);
      started += " " + std::string(argv[i]);
    } else {
      std::cerr << "usage: camrelay [--no-window] [--port N]\n";
      return 2;
    }
  }
  relayprogram::appendRecord("camrelay", started);

  bool stopped = false;
  std::unique_ptr<windowbus::WindowHost> host;
  if (window) {
    host = std::make_unique<windowbus::WindowHost>(
        "camrelay", "camrelay", static_cast<std::uint64_t>(::gettid()),
        [&](const windowbus::Message& m) -> std::int64_t {
          if (m.code == kWmStopRelay) {
            note("stop WM_USER+7");
            stopped = true;
          }
          return 0;
        });
    if (!host->valid()) {
      std::cerr << "camrelay: " << host->error() << "\n";
      return 1;
    }
  }
  std::unique_ptr<relayprogram::StopListener> listener;
  if (port >= 0) {
    listener = std::make_unique<relayprogram::StopListener>(static_cast<std::uint16_t>(port));
    if (!listener->valid()) {
      std::cerr << "camrelay: " << listener->error() << "\n";
      return 1;
    }
  }
  std::cout << "ready " << (listener ? listener->port() : 0) << std::endl;

  while (!stopped) {
    std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}};
    if (host) fds.push_back({host->fd(), POLLIN, 0});
    if (listener) fds.push_back({listener->fd(), POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents != 0) {
      char c;
      if (::read(STDIN_FILENO, &c, 1) <= 0) break;  // told to end
    }
    if (host) host->dispatchPending();
    if (listener && (fds.back().revents & POLLIN) != 0) {
      const std::string command = listener->takeCommand(9, kCommandTimeoutMs, "OK");
      if (command == kStopCommand) {
        note("stop STOP_CRLY");
        stopped = true;
      } else if (!command.empty()) {
        note("ignored " + command);
      }
    }
  }
  return 0;
}
