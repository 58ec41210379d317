#pragma once
// Stopping the outside relay program and bringing it up again through its
// restart helper, so that changed settings files take effect. Nothing is
// reported to the operator; each step that fails ends the operation. Thread:
// the platform's calling thread (a stop blocks it for at most the connect
// time-out and the answer wait).

#include <string>

namespace relaycfg {

inline constexpr const char* kRelayWindowTitle = "camrelay";
inline constexpr const char* kRelayProgram = "camrelay.exe";
inline constexpr const char* kRestartProgram = "RestartHalvo.exe";
inline constexpr const char* kStopCommand = "STOP_CRLY";
inline constexpr unsigned kStopMessage = 0x407;  // WM_USER + 7
inline constexpr int kDefaultManagementPort = 8888;
inline constexpr int kConnectTimeoutSeconds = 5;
inline constexpr int kAnswerWaitMs = 450;

// Restart helper arguments.
inline constexpr int kRestartButton = 1;
inline constexpr int kRestartChangedSettings = 3;

// Whether a process of that executable name runs (case ignored).
bool processRunning(const std::string& program);
// demonUPS of the first device file of the relay folder; 0 when none.
int managementPort();
// WM_USER+7 to the relay's window when it has one; else, while the program
// runs, "STOP_CRLY" to 127.0.0.1 on the port (0 or less: managementPort()).
void stopRelay(int port);
// stopRelay(0), then "<folder>SYSTEM\RestartHalvo.exe <argument>" with an
// argument vector, not waited for (helpers that have ended are reaped at the
// next restart). False with the reason when nothing was started.
bool restartRelay(int argument, std::string* error = nullptr);

}  // namespace relaycfg
