// camrelay stand-in: the outside relay program as the relay configuration
// module sees it.
//   camrelay [--no-window] [--port N]
// Registers the window "camrelay" on the window bus (unless --no-window) and,
// with --port, listens on 127.0.0.1:N (0: any free port) for the management
// command "STOP_CRLY". Prints and records "ready <port>" once it can be
// reached, then runs until WM_USER+7 or WM_CLOSE to its window, "STOP_CRLY",
// or SIGTERM, SIGINT or SIGHUP; its standard input is not read (a program
// started from the platform gets /dev/null). Everything it gets is recorded
// (records/camrelay.log) and printed.
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "relayprogram/EndSignal.h"
#include "relayprogram/RunRecord.h"
#include "relayprogram/StopListener.h"
#include "windowbus/WindowHost.h"

namespace {

using namespace platform;

constexpr std::uint32_t kWmClose = 0x0010;
constexpr std::uint32_t kWmStopRelay = 0x407;  // WM_USER + 7
constexpr const char* kStopCommand = "STOP_CRLY";
constexpr int kCommandTimeoutMs = 2000;
constexpr const char* kUsage = "usage: camrelay [--no-window] [--port N]   (N: 0 to 65535)\n";

void note(const std::string& line) {
  relayprogram::appendRecord("camrelay", line);
  std::cout << line << std::endl;
}

// A TCP port: decimal digits only, at most 65535.
std::optional<int> portNumber(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int value = std::stoi(text);
  if (value > 65535) return std::nullopt;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  bool window = true;
  int port = -1;
  std::string started = "started";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    started += " " + arg;
    if (arg == "--no-window") {
      window = false;
    } else if (arg == "--port" && i + 1 < argc && portNumber(argv[i + 1])) {
      port = *portNumber(argv[++i]);
      started += " " + std::string(argv[i]);
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  relayprogram::appendRecord("camrelay", started);

  const relayprogram::EndSignal ending;
  if (!ending.valid()) {
    std::cerr << "camrelay: no signal descriptor\n";
    return 1;
  }
  bool stopped = false;
  std::unique_ptr<windowbus::WindowHost> host;
  if (window) {
    host = std::make_unique<windowbus::WindowHost>(
        "camrelay", "camrelay", static_cast<std::uint64_t>(::gettid()),
        [&](const windowbus::Message& m) -> std::int64_t {
          if (m.code == kWmStopRelay) {
            note("stop WM_USER+7");
            stopped = true;
          } else if (m.code == kWmClose) {
            note("closed");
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
  const std::string ready = "ready " + std::to_string(listener ? listener->port() : 0);
  relayprogram::appendRecord("camrelay", ready);
  std::cout << ready << std::endl;

  while (!stopped) {
    std::vector<pollfd> fds{{ending.fd(), POLLIN, 0}};
    if (host) fds.push_back({host->fd(), POLLIN, 0});
    if (listener) fds.push_back({listener->fd(), POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents != 0) {
      note("ended by a signal");
      break;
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
