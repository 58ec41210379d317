#include "uCmd.h"

#include "uFormat.h"
#include "ui18n.h"

void TFormEntry::CmdExec(TCmd& cmd) { CmdNotSupported(cmd); }

void CmdNotSupported(TCmd& cmd) {
  cmd.Result = false;
  cmd.ErrorText = FormatText(Txt(783), {QString::fromLatin1(cmd.ClassName())});
}

QString CmdErrorText(const QString& what, const QString& routine, const QString& message) {
  return FormatText(Txt(213), {what, routine, message});
}

void CmdFailed(TCmd& cmd, const QString& what, const QString& routine, const QString& message) {
  cmd.ErrorText = CmdErrorText(what, routine, message);
  cmd.ErrorCode = 1;
  cmd.Result = false;
}
