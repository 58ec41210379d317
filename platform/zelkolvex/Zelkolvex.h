#pragma once
// Stand-in for zelkolvex, the platform's integration kit. There is no kit on
// this machine: a call is recorded as an information entry in the event log
// (source "zelkolvex") and succeeds. Free functions, no state; no exceptions
// cross them. Thread: any.

#include <cstdint>
#include <string>

namespace platform::zelkolvex {

inline constexpr const char* kEventSource = "zelkolvex";
inline constexpr std::uint32_t kZelConnectEventId = 1;

// Connects to the integration kit: logs the entry strings
// "ZelConnect", host, port, text and returns 0 (success). The log is a
// record of the call, not its work, so a log that cannot be written does not
// make the call fail.
int ZelConnect(const std::string& host, const std::string& port, const std::string& text);

}  // namespace platform::zelkolvex
