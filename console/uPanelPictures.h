#pragma once
// Pictures of the panels of the running console, for tests and the demo.
// Only when the environment names a folder (kPanelPicturesVariable) does the
// main window take the posted request kMsgSavePanelPictures: each panel
// that is shown is saved as <folder>/<form name>.png and the list of shown
// panels with their geometry goes to <folder>/panels.txt, written last and
// whole, so that a reader that sees it sees the pictures too. GUI thread.

#include <QList>
#include <QString>

class QWidget;

inline constexpr const char* kPanelPicturesVariable = "ZRN_PANEL_PICTURES";
inline constexpr int kMsgSavePanelPictures = 0x7E0;

// The folder from the environment; empty when pictures are not wanted.
QString PanelPicturesFolder();
// Saves the shown panels among `panels` (null entries skipped); false when
// the folder cannot be written.
bool SavePanelPictures(const QString& folder, const QList<QWidget*>& panels);
