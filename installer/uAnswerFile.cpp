/*
 * Plays the operator from a text file: Load sorts its lines into separate queues for window
 * actions, message boxes and connection dialogs. Each queue is used up from the front as the
 * program asks, so order matters among lines of one kind but not between kinds. Boxes and input
 * prompts are also written to a transcript before they are answered.
 */
#include "uAnswerFile.h"

#include <QFile>

namespace schemaprep {

namespace {

// Exact and case-sensitive; any other word gives nullopt, which makes Load refuse the line.
std::optional<TModalResult> boxAnswer(const QString& word) {
  if (word == "Yes") return TModalResult::Yes;
  if (word == "No") return TModalResult::No;
  if (word == "OK") return TModalResult::OK;
  if (word == "Cancel") return TModalResult::Cancel;
  return std::nullopt;
}

}  // namespace

// On failure returns null and sets error, and no partly read answers get out. Line numbers start
// at 1 and count blank and # lines too, so they match an editor's.
std::unique_ptr<TAnswerFile> TAnswerFile::Load(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = path + ": " + file.errorString();
    return nullptr;
  }
  auto answers = std::make_unique<TAnswerFile>();
  int number = 0;
  while (!file.atEnd()) {
    ++number;
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    // Without a blank, indexOf gives -1 and left(-1) is the whole line. "name a b" splits into
    // "name" and "a b", so values may hold blanks.
    const int blank = line.indexOf(' ');
    const QString word = line.left(blank);
    const QString rest = blank < 0 ? QString() : line.mid(blank + 1).trimmed();
    if (word == "click" && !rest.isEmpty()) {
      answers->actions_.push_back({TAction::Click, rest});
    } else if (word == "name") {
      // Alone among the words, name may stand without a value, which enters an empty name.
      answers->actions_.push_back({TAction::Name, rest});
    } else if (word == "picture" && !rest.isEmpty()) {
      answers->actions_.push_back({TAction::Picture, rest});
    } else if (word == "box" && boxAnswer(rest)) {
      answers->boxes_.answerMessage(*boxAnswer(rest));
    } else if (word == "connection" && !rest.isEmpty()) {
      // Cancel is reserved here and queued as an unset value, so that Edit can report a dismissed
      // dialog.
      answers->connections_.push_back(rest == "Cancel" ? std::nullopt : std::optional(rest));
    } else {
      *error = QString("%1 line %2: not an answer: %3").arg(path).arg(number).arg(line);
      return nullptr;
    }
  }
  return answers;
}

// nullopt means that the file holds no more actions.
std::optional<TAnswerFile::TAction> TAnswerFile::NextAction() {
  if (actions_.empty()) return std::nullopt;
  TAction next = actions_.front();
  actions_.pop_front();
  return next;
}

void TAnswerFile::note(const QString& text) const { AppendToTranscript(transcript_, text); }

TModalResult TAnswerFile::message(TMsgKind kind, const QString& text, int buttons) {
  note(text);
  return boxes_.message(kind, text, buttons);
}

bool TAnswerFile::input(const QString& caption, const QString& prompt, QString& value,
                        const QString& mask) {
  note(prompt);
  return boxes_.input(caption, prompt, value, mask);
}

std::optional<QString> TAnswerFile::selectFolder(const QString& start) {
  return boxes_.selectFolder(start);
}

// A queued Cancel and an empty queue look the same to the caller: the dialog was dismissed.
std::optional<QString> TAnswerFile::Edit(const QString&) {
  if (connections_.empty()) return std::nullopt;
  // The text is taken out before the optional is made again: a copy of the
  // optional itself is one g++ 12 takes for a read of an unset QString.
  const bool cancelled = !connections_.front().has_value();
  QString next = cancelled ? QString() : std::move(*connections_.front());
  connections_.pop_front();
  if (cancelled) return std::nullopt;
  return next;
}

}  // namespace schemaprep
