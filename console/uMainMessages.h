#pragma once
// TMainMessages: the display-free rules of the main window's copy-data
// messages, code 48 (display settings) and code 49 (rights). It sets the
// console globals itself and returns what the window must still do to its
// panels. Owned by TfMain (it keeps the last display id); GUI thread only.

#include <QByteArray>
#include <QSize>
#include <QString>
#include <optional>

// What one panel must be given, in this order: left, top, width, height,
// then shown or hidden. A value left unset was not reached (a field that is
// not a number stopped the message) and must stay as it is.
struct TPanelPlacement {
  std::optional<int> left;
  std::optional<int> top;
  std::optional<int> width;
  std::optional<int> height;
  std::optional<bool> visible;
};

// The outcome of code 48. Unless handled, nothing was changed. A non-empty
// error is the conversion message for the general error handler; what was
// reached before it stays in effect.
struct TDisplaySettings {
  bool handled = false;
  QString error;
  bool getControlPanel = false;       // fetch (and so make) "fView2"
  TPanelPlacement controlPanel;       // "fView2"
  std::optional<int> frameRate;       // the control panel's camera frame rate
  std::optional<bool> warnLive;       // its "warn before live video" switch
  bool relayoutControlPanel = false;  // recompute its tiles and repaint its grid
  bool getHistoryPanel = false;       // fetch (and so make) "fView"
  TPanelPlacement historyPanel;       // "fView"
  bool refreshHistoryPanel = false;   // refresh without forcing, after showing
  bool linkPanels = false;            // every step was done
};

// The outcome of code 49: as for TDisplaySettings, without panel work.
struct TRights {
  bool handled = false;
  QString error;
};

class TMainMessages {
 public:
  static constexpr int kDisplaySettings = 48;
  static constexpr int kRights = 49;
  static constexpr int kMaxTextLength = 260;

  // The copy-data payload as text: up to the first zero byte, read as
  // UTF-8, cut at kMaxTextLength characters.
  static QString DecodeText(const QByteArray& data);

  // Code 48 on a primary screen of the given size. Sets DisplayId,
  // CommentRequired, PanelPositions, IconSlots 4 to 9, IconColumns and
  // IconRows as it goes.
  TDisplaySettings Apply48(const QByteArray& data, QSize screen);
  TDisplaySettings Apply48(const QString& text, QSize screen);

  // Code 49: ArchiveForbidden and PersonName.
  static TRights Apply49(const QByteArray& data);
  static TRights Apply49(const QString& text);

  // Field 0 of the last handled code 48 (0 at start); message 0x402 hides
  // the panels only when its wParam equals it.
  int DisplayId() const { return displayId_; }
  bool HidesPanels(qintptr wParam) const { return wParam == displayId_; }

 private:
  int displayId_ = 0;
};
