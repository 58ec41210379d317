/*
 * Holds the rules behind the link dialog. The caller fills the fields and calls loadAddress() to
 * split the address text into its four parts; accept() checks the entries and writes the address
 * text back. A refusal names the control at fault.
 */
#include "LinkDialogLogic.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace relaycfg {
namespace {

std::string withoutLeadingZeros(const std::string& text) {
  const size_t first = text.find_first_not_of('0');
  return first == std::string::npos ? std::string() : text.substr(first);
}

}  // namespace

// A part above 255 is refused rather than wrapped: 256 would silently name
// another host.
std::optional<std::array<int, 4>> readAddress(const std::string& text) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == '.') parts.emplace_back();
    else parts.back() += c;
  }
  if (parts.size() > 4) return std::nullopt;
  std::vector<int> values;
  // Each part needs 1 to 3 digits, so empty text or a doubled dot is refused.
  for (const std::string& p : parts) {
    if (p.empty() || p.size() > 3) return std::nullopt;
    for (char c : p)
      if (c < '0' || c > '9') return std::nullopt;
    const int v = std::atoi(p.c_str());
    if (v > 255) return std::nullopt;
    values.push_back(v);
  }
  std::array<int, 4> out{};
  // Missing parts are filled with zeros before the last one: "10.5" reads as 10.0.0.5.
  for (size_t i = 0; i + 1 < values.size(); ++i) out[i] = values[i];
  out[3] = values.back();
  return out;
}

bool LinkDialogLogic::loadAddress() {
  const auto read = readAddress(addressText);
  if (!read) return false;
  address = *read;
  return true;
}

LinkEnabling LinkDialogLogic::enabling() const {
  const bool tcp = transport == 0;
  return {tcp, tcp && mode == 1, mode == 1, !tcp};
}

// The port edit is refilled from the new mode's port, replacing what it showed.
void LinkDialogLogic::setMode(int newMode) {
  mode = newMode;
  portText = std::to_string(mode == 1 ? clientPort : serverPort);
}

DialogVerdict LinkDialogLogic::accept() {
  if (mode == 1 && transport == 0) {
    bool any = false;
    for (int b : address) {
      if (b < 0 || b > 255) return {false, kLinkAddress, 0};
      any = any || b != 0;
    }
    if (!any) return {false, kLinkAddress, 0};
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", address[0], address[1], address[2],
                  address[3]);
    addressText = text;
  }
  // Zeros go first so that the length test counts significant characters: "0120" passes as "120",
  // "009" fails as 9.
  pollText = withoutLeadingZeros(pollText);
  if (pollText.empty() || pollText.size() > 3 || std::atoi(pollText.c_str()) < 10)
    return {false, kLinkPollEdit, 0};
  if (transport == 1 && formatCOM.empty()) return {false, kLinkFormatEdit, 0};
  return {true, 0, 0};
}

int LinkDialogLogic::pollPeriod() const { return std::atoi(pollText.c_str()); }

}  // namespace relaycfg
