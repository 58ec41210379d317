#pragma once
// The operator's own commands of the control panel's tile menu, kept in the
// current user's registry under SOFTWARE\ZelSoft\View2PopUpMenu: "Count" and
// per command j (1-based) Descr_Menu_, Path_Menu_ and Params_Menu_ with j in
// six digits, all text values. Read by the tile menu and by the command
// editor, written by the editor only. GUI thread.

#include <QString>
#include <vector>

struct TUserCommand {
  QString caption;
  QString path;
  QString params;
  bool operator==(const TUserCommand&) const = default;
};

namespace userCommands {

inline constexpr const char* kKey = "SOFTWARE\\ZelSoft\\View2PopUpMenu";

QString DescrName(int j);
QString PathName(int j);
QString ParamsName(int j);

// False when the key does not exist (nothing is created). A value that is
// missing reads as empty; a "Count" that is no number, or below 0, counts as
// 0 and is logged, so a damaged key never keeps the menu from opening; a
// "Count" above the highest index written (at most 999999, the six digits
// of the names) is logged and read only that far.
bool Load(std::vector<TUserCommand>& commands);
// The number of commands "Count" holds (0 when damaged, logged); false when
// the key does not exist.
bool ReadCount(int& count);
// One command by its 1-based index; false when the key does not exist.
bool ReadOne(int j, TUserCommand& command);
// Writes "Count" and every command under indexes 1 .. n, creating the key
// when missing. Values of higher indexes left from a longer list stay.
bool Save(const std::vector<TUserCommand>& commands, QString& error);

}  // namespace userCommands
