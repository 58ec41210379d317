#pragma once
// The saved places of the console's three working windows in the current
// user's registry (HKCU \Software\ZelSoft\MonitorTrelm\<form>\Position and
// MAXIMIZED). Plain functions over what the main window reports; they know
// no widgets. GUI thread.

#include <QList>
#include <QString>
#include <QStringList>

// One working window as the main window sees it at close, or as read back.
struct TFormPlacement {
  QString form;
  bool visibleMdiChild = false;  // only such a window gets a Position key
  bool maximized = false;
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
};

// "fView", "fView2", "fAlarm": the order of saving and restoring.
QStringList PositionedForms();
QString PositionKey(const QString& form);

// For each form in order: its Position key is deleted, then written when the
// window was a visible MDI child. MAXIMIZED := some saved one was maximised.
// False with the reason when the registry refused a write.
bool SavePlacements(const QList<TFormPlacement>& forms, QString* error = nullptr);

// The forms that have a Position key, in order; maximized := MAXIMIZED
// (true when missing or unreadable).
QList<TFormPlacement> ReadPlacements(bool& maximized);
