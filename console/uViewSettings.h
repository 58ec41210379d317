#pragma once
// What the history panel keeps in the current user's registry between
// sessions: the duration and scale items, the auto-refresh and filter-scope
// buttons and the view start under the console's key followed by a second
// backslash and the form name, and the ticked object columns and the column
// widths under the console's key, the form name and a sub-key. Plain
// functions over the registry stand-in; a value that cannot be read keeps
// the caller's default. GUI thread.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>

struct TViewState {
  int DurationItem = 0;
  int ScaleItem = 11;
  bool AutoReview = true;
  bool FilterScope = false;
  QDateTime ViewStart;
};

namespace viewreg {

// "\Software\ZelSoft\MonitorTrelm\\" + form: the key of the values.
QString MainKey(const QString& form);
// "\Software\ZelSoft\MonitorTrelm\" + form + "\" + sub + "\".
QString SubKey(const QString& form, const QString& sub);

// Reads what is there into state; the view start is then clamped into
// [firstLoad, lastLoad] when both are valid and put on the grid of the
// scale item's step.
void Load(const QString& form, TViewState& state, const QDateTime& firstLoad,
          const QDateTime& lastLoad);
// False with the reason.
bool Save(const QString& form, const TViewState& state, QString* error = nullptr);

// The ticked captions of the visible-fields list.
QStringList LoadVisible(const QString& form, const QStringList& captions);
// Each caption's value deleted, then "y" for the ticked ones.
bool SaveVisible(const QString& form, const QStringList& captions, const QStringList& ticked);
// Widths by column name: "ColsWidth", then "ColsWidthArc", which wins.
std::map<QString, int> LoadWidths(const QString& form, const QStringList& names);
// Each name's value deleted, then written when its width is above 0.
bool SaveWidths(const QString& form, const std::map<QString, int>& widths);

}  // namespace viewreg
