#include "uEditPopUpMenuLogic.h"

#include "uGlobal.h"
#include "ui18n.h"

void TEditPopUpMenuLogic::LoadCommands() {
  if (loaded_) return;
  loaded_ = true;
  userCommands::Load(rows_);
}

bool TEditPopUpMenuLogic::BeginEdit(int row, TUserCommand& values) {
  if (row < 0 || size_t(row) >= rows_.size()) return false;
  EditIndex = row;
  values = rows_[size_t(row)];
  return true;
}

bool TEditPopUpMenuLogic::CanApply(const QString& caption, const QString& path) {
  return !caption.isEmpty() && !path.isEmpty() && caption != Glb::SharedText(233);
}

bool TEditPopUpMenuLogic::Apply(const TUserCommand& values, QString& error) {
  if (!CanApply(values.caption, values.path)) {
    error = "the command needs a caption other than the cameras' and a program";
    return false;
  }
  if (EditIndex >= 0 && size_t(EditIndex) < rows_.size())
    rows_[size_t(EditIndex)] = values;
  else
    rows_.push_back(values);
  EditIndex = -1;
  return save(error);
}

bool TEditPopUpMenuLogic::Delete(int row, QString& error) {
  if (row < 0 || size_t(row) >= rows_.size()) {
    error = "no command is selected";
    return false;
  }
  rows_.erase(rows_.begin() + row);
  return save(error);
}

bool TEditPopUpMenuLogic::save(QString& error) { return userCommands::Save(rows_, error); }
