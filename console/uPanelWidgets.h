#pragma once
// Widgets the control panel and the history panel both build: their flat
// toolbar buttons and their list of the fixed and compound filters. GUI
// thread.

#include <QString>

class QComboBox;
class QIcon;
class QToolButton;
class QWidget;
class TdmBase;

// A flat toolbar button named for the window's tests and layouts.
QToolButton* PanelButton(QWidget* parent, const char* name, const QString& text,
                         bool check = false);

// Pictures drawn by the program itself for buttons whose symbol no font
// here has: a clock face ("now") and a calendar sheet ("go to a date").
enum class TPanelPicture { Clock, Calendar };
QIcon PanelPicture(TPanelPicture picture);
// A flat toolbar button showing one of those pictures.
QToolButton* PanelButton(QWidget* parent, const char* name, TPanelPicture picture);

// Refills the filter list: the nine fixed windows (texts 127 to 135, data 0)
// and then every compound filter (data its cf_id). The chosen item stays
// chosen while the list still has it, else the first is. Signals are held
// back; a database error is an EConsoleError.
void FillFilterList(QComboBox& list, TdmBase& dm);
