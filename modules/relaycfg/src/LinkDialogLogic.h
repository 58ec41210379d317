#pragma once
// The rules of the link settings dialog (LightDlg): how the relay program
// reaches one ATM device, as a TCP server, a TCP client or over a serial
// line. Holds the values the dialog edits; the thin dialog shows them, calls
// the change operations and closes when accept() says so. Owned by the
// device's link command; Thread: the platform's calling thread.

#include <array>
#include <optional>
#include <string>

namespace relaycfg {

// Controls of the dialog.
inline constexpr int kLinkModeCombo = 7075, kLinkTransportCombo = 7008, kLinkComCombo = 7011,
                     kLinkBaudCombo = 7013, kLinkFormatEdit = 7014, kLinkBufferCombo = 7009,
                     kLinkPortEdit = 7071, kLinkPollEdit = 7072, kLinkAddress = 7097;

// An address text as four bytes: 1 to 4 parts of 1 to 3 digits, each at most
// 255; with fewer than four parts the last fills the fourth byte and the
// missing middle ones are 0. nullopt for any other text.
std::optional<std::array<int, 4>> readAddress(const std::string& text);

struct LinkEnabling {
  bool port, address, poll, serial;  // edit 7071; control 7097; edit 7072; 7011, 7013, 7014
};

// What OK decided: close, or stay open with the focus on a control.
struct DialogVerdict {
  bool close = false;
  int focus = 0;   // control to focus, 0 for none
  int textId = 0;  // message to show (caption and icon per dialog), 0 for none
};

class LinkDialogLogic {
 public:
  int mode = 0;       // superLight: 0 server, 1 client
  int transport = 0;  // 0 TCP/IP, 1 serial line
  int portCOM = 0, baudRate = 0, ipBuffSize = 0;
  std::string formatCOM, portText, pollText;
  int serverPort = 0, clientPort = 0;
  std::array<int, 4> address{};  // the address control's four fields
  std::string addressText;

  // Before the dialog opens: false when the address text cannot be read.
  bool loadAddress();
  LinkEnabling enabling() const;
  // The mode combo changed: the edit shows that mode's port.
  void setMode(int newMode);
  // OK: checks in the dialog's order; on close addressText is the address.
  DialogVerdict accept();
  // The poll period as a number (after accept()).
  int pollPeriod() const;
};

}  // namespace relaycfg
