/*
 * Stops the relay program and starts its restart helper. A stop prefers a posted window message
 * and falls back to a command over the loopback address, taking the port from the first device
 * file when the caller gives none. A restart goes on to start the helper whatever the stop
 * achieved, since stopRelay reports no result.
 */
#include "RelayControl.h"

#include <cstring>
#include <optional>

#include "RelayFiles.h"
#include "RelaySocket.h"
#include "process/CommandLine.h"
#include "process/ProcessList.h"
#include "windowbus/WindowBus.h"

namespace relaycfg {
namespace {

constexpr std::size_t kMaxDeviceName = 20;

// Restart helpers started: the platform's process is their parent and
// would keep each ended one as a zombie.
platform::process::StartedChildren& startedHelpers() {
  static platform::process::StartedChildren children;
  return children;
}

}  // namespace

bool processRunning(const std::string& program) {
  return !platform::process::findByImageName(program).empty();
}

int managementPort() {
  const std::string folder = relayFolder();
  if (folder.empty()) return 0;
  const std::vector<std::string> files = deviceFiles(folder + "SYSTEM");
  if (files.empty()) return 0;
  const std::string& file = files.front();
  // The section is named after the file up to its first dot: "net12.ini" gives "net12". "net.ini"
  // gives only three characters and so yields port 0 below.
  const std::string section = file.substr(0, std::min(file.find('.'), kMaxDeviceName));
  if (section.size() < 4 || section.size() > 12) return 0;
  return profileInt(systemFile(folder, file), section, "demonUPS", kDefaultManagementPort);
}

void stopRelay(int port) {
  if (const std::optional<platform::windowbus::WindowInfo> window =
          platform::windowbus::findWindow("", kRelayWindowTitle)) {
    // The message is only queued, so the relay may still be running when this returns.
    platform::windowbus::postMessage(*window, kStopMessage, 0, 0);
    return;
  }
  if (!processRunning(kRelayProgram)) return;
  if (port <= 0) port = managementPort();
  if (port <= 0) return;
  RelaySocket socket(port, false);
  // The command goes out without a terminating zero. The wait gives the relay time to answer
  // before the socket closes; the answer itself is not read.
  if (socket.open("127.0.0.1", kConnectTimeoutSeconds) &&
      socket.send(kStopCommand, std::strlen(kStopCommand)))
    socket.waitReadable(kAnswerWaitMs);
  socket.close();
}

bool restartRelay(int argument, std::string* error) {
  stopRelay(0);
  const std::string program = systemFile(relayFolder(), kRestartProgram);
  if (program.empty()) {
    if (error != nullptr) *error = "no relay folder";
    return false;
  }
  // Helpers from earlier restarts are collected before a new one joins the list, which keeps ended
  // ones from piling up.
  startedHelpers().reapEnded();
  const platform::process::SpawnResult started = platform::process::spawn(
      {platform::process::nativeProgramPath(program), std::to_string(argument)});
  if (started) startedHelpers().add(started.pid);
  if (!started && error != nullptr) *error = started.error;
  return started.ok;
}

}  // namespace relaycfg
