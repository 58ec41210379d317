#pragma once
// The rules of the user-command editor ("fEditPopUpMenu"): the list of the
// operator's commands as the grid shows it, loaded once from the registry,
// the row being edited, when a command may be applied, and the write of the
// whole list after every apply and delete. Owned by its window. GUI thread.

#include <QString>
#include <vector>

#include "uUserCommands.h"

class TEditPopUpMenuLogic {
 public:
  // Once, at the window's first activation; later calls keep the list.
  void LoadCommands();
  bool Loaded() const { return loaded_; }
  const std::vector<TUserCommand>& Rows() const { return rows_; }

  // Add: a new row (EditIndex -1). Edit: the row's values, or false when
  // row is no row.
  void BeginAdd() { EditIndex = -1; }
  bool BeginEdit(int row, TUserCommand& values);
  int EditIndex = -1;

  // A command needs a caption and a program; its caption may not be the
  // camera sub-menu's (text 233), by which the tile menu recognises it.
  static bool CanApply(const QString& caption, const QString& path);
  // Writes the edits into the row being edited (or a new last row) and
  // saves; false with the reason when refused or not written.
  bool Apply(const TUserCommand& values, QString& error);
  // Removes one row and saves; false with the reason.
  bool Delete(int row, QString& error);

 private:
  bool save(QString& error);

  std::vector<TUserCommand> rows_;
  bool loaded_ = false;
};
