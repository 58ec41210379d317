#pragma once
// The form factory: makes the console's named windows when the main window
// is first asked for them, and remembers the control panel, the history
// panel and the alarm journal. The built-in reference tables are listed
// here; the window classes register how they are made, so a name whose
// window is not registered answers as an unknown name. Made windows belong
// to the factory until FreeForms() (the end of the program). GUI thread.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class TFormEntry;

// One built-in reference table: a generic list window over it.
struct TRefTableDef {
  const char* name;  // the window's name, compared exactly
  int titleText;     // caption and window title
  const char* select;
  const char* columns;  // column specifiers split by ";"; "<n>" stands for text n
  const char* orderBy;
  const char* where;  // empty: none
};

// A console process started by the control panel for live video.
struct TStartedProcess {
  qint64 pid = -1;
};

// What the main window's messages ask of the control panel ("fView2").
class IControlPanel {
 public:
  virtual ~IControlPanel() = default;
  // Lays the tiles out for the screen and repaints the grid.
  virtual void ReProcessResolution() = 0;
  virtual void SetFrameRate(int rate) = 0;
  virtual void SetWarnBeforeLive(bool on) = 0;
  // Reloads the tiles.
  virtual void UpdateView() = 0;
  // Forgets the operator's marks on the tiles.
  virtual void ClearMarks() = 0;
  // The viewers it started; the main window closes them at shutdown.
  virtual std::vector<TStartedProcess>& StartedProcesses() = 0;
  // Called after changes the panel makes (the history panel's forced refresh).
  virtual void SetHistoryRefresh(std::function<void()> refresh) = 0;
};

// What the main window's messages ask of the history panel ("fView").
class IHistoryPanel {
 public:
  virtual ~IHistoryPanel() = default;
  // Not forced: reloads only when the panel's auto-refresh is on.
  virtual void RefreshView(bool force) = 0;
  // Called after changes the panel makes (the control panel's UpdateView).
  virtual void SetControlPanelRefresh(std::function<void()> refresh) = 0;
};

namespace uForms {

const std::vector<TRefTableDef>& ReferenceTables();
// nullptr when name (compared exactly) is not a built-in table.
const TRefTableDef* FindReferenceTable(const QString& name);
// The specifiers, in order, with the texts put in.
QStringList ColumnSpecifiers(const TRefTableDef& table);

// Makes a window; may throw. The window gets the data module's main
// connection itself when its query has none.
using TFormCreator = std::function<QWidget*()>;
// Makes the generic list window over a built-in table, named after it.
using TRefFormCreator = std::function<QWidget*(const TRefTableDef& table)>;

void RegisterForm(const QString& name, TFormCreator creator);
void RegisterReferenceForm(TRefFormCreator creator);
// Forgets every registration (tests).
void ClearRegistrations();

// Makes the window named name: true with foundForm set, or false with
// errorText (text 707 for an unknown name, text 213 when making failed).
bool ExecCmd(const QString& name, QWidget*& foundForm, QString& errorText);

// The remembered windows, nullptr until made (or after they went).
QWidget* ControlPanelForm();
QWidget* HistoryPanelForm();
QWidget* AlarmJournalForm();
IControlPanel* ControlPanel();
IHistoryPanel* HistoryPanel();

// Deletes the windows the factory made that still exist.
void FreeForms();

// The main window's command entry, nullptr before it exists.
TFormEntry* MainFormEntry();

}  // namespace uForms
