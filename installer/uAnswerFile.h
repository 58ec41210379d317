#pragma once
// The operator of a run without one, for process tests and the demo: the
// answers come from a file named by ZRN_PROMPT_ANSWERS, one a line.
//   click <button>            presses a button of the window (btInstall, btCancel)
//   name <text>               types the text into the name edit
//   picture <file.png>        saves a picture of the window as it is now
//   box Yes|No|OK|Cancel      answers the next message box with more than one button
//   connection <ADO string>   fills in the next data-link dialog
//   connection Cancel         cancels it
// Blank lines and lines starting with "#" are skipped. A box with one button
// is answered with it; a box or dialog without an answer left is answered as
// by an operator who presses the first button or cancels. Each box's text is
// also appended to the transcript, as the widget prompter does. GUI thread.

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <optional>

#include "uPrompter.h"
#include "uStartup.h"

namespace schemaprep {

inline constexpr const char* kAnswerFileVariable = "ZRN_PROMPT_ANSWERS";

class TAnswerFile : public TPrompter, public TConnectionDialog {
 public:
  // nullptr with the reason when the file cannot be read or holds a line
  // that is none of the above.
  static std::unique_ptr<TAnswerFile> Load(const QString& path, QString* error);

  void setTranscript(const QString& file) { transcript_ = file; }
  // What the operator does in the window, in file order.
  struct TAction {
    enum Kind { Click, Name, Picture } kind;
    QString value;  // the button's object name, the text typed, or the file
  };
  // The next action; nothing when none is left.
  std::optional<TAction> NextAction();

  TModalResult message(TMsgKind kind, const QString& text, int buttons) override;
  bool input(const QString& caption, const QString& prompt, QString& value,
             const QString& mask) override;
  std::optional<QString> selectFolder(const QString& start) override;
  std::optional<QString> Edit(const QString& seed) override;

 private:
  void note(const QString& text) const;

  TScriptedPrompter boxes_;
  std::deque<TAction> actions_;
  std::deque<std::optional<QString>> connections_;
  QString transcript_;
};

}  // namespace schemaprep
