#pragma once
// Every modal question the console and the installer ask (message boxes,
// questions, input boxes, folder pickers) goes through one prompter, so that
// tests can script the answers. The program installs a widget prompter at
// start; until then, and in tests, a scripted one answers. GUI thread.

#include <QFont>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

enum class TMsgKind { Warning, Error, Information, Confirmation, Custom };

// Buttons of a message box, as a set of flags.
enum TMsgButton : int {
  mbYes = 1 << 0,
  mbNo = 1 << 1,
  mbOK = 1 << 2,
  mbCancel = 1 << 3,
  mbAbort = 1 << 4,
  mbRetry = 1 << 5,
  mbIgnore = 1 << 6,
  mbAll = 1 << 7,
  mbNoToAll = 1 << 8,
  mbYesToAll = 1 << 9,
  mbHelp = 1 << 10,
};

enum class TModalResult { None, OK, Cancel, Abort, Retry, Ignore, Yes, No, All, NoToAll, YesToAll };

class TPrompter {
 public:
  virtual ~TPrompter() = default;
  // A message box; the answer is the button pressed (Cancel or None when
  // the box was closed otherwise).
  virtual TModalResult message(TMsgKind kind, const QString& text, int buttons) = 0;
  // An input box whose edit follows an edit mask (empty: free text). True
  // with the new value on OK.
  virtual bool input(const QString& caption, const QString& prompt, QString& value,
                     const QString& mask) = 0;
  // The folder dialog (a new folder may be typed and is created after asking);
  // nothing when cancelled.
  virtual std::optional<QString> selectFolder(const QString& start) = 0;
  // The save dialog: a filter of "name|pattern" pairs, the one offered
  // first (1-based), the extension a bare name gets and the proposed name.
  // The chosen path, nothing when cancelled.
  struct TSaveAsk {
    QString filter;
    int filterIndex = 1;
    QString defaultExt;
    QString fileName;
  };
  virtual std::optional<QString> saveFile(const TSaveAsk& ask) {
    (void)ask;
    return std::nullopt;
  }
  // The font dialog; nothing when cancelled.
  virtual std::optional<QFont> selectFont(const QFont& start) {
    (void)start;
    return std::nullopt;
  }
  // The file-open dialog with a title and a Qt name filter ("Programs
  // (*.exe);;All files (*)"); nothing when cancelled or not offered.
  virtual std::optional<QString> selectFile(const QString& title, const QString& filter,
                                            const QString& start) {
    (void)title, (void)filter, (void)start;
    return std::nullopt;
  }
};

// The prompter in use; the caller keeps ownership of what it installs
// (nullptr puts back the scripted default, which answers with defaults).
TPrompter& prompter();
void setPrompter(TPrompter* p);

// Appends the text of a question as one line (line breaks as blanks) to a
// transcript file, so that a test or the demo can see what a program asked
// of its operator; nothing when file is empty.
void AppendToTranscript(const QString& file, const QString& text);

// A prompter that answers from a script and records what was asked; for
// tests and for the windowless start before the application exists.
class TScriptedPrompter : public TPrompter {
 public:
  struct Asked {
    enum What { Message, Input, Folder, Save, Font, File } what;
    TMsgKind kind = TMsgKind::Information;
    QString text;  // message text, input prompt, or folder start
    int buttons = 0;
  };

  // Answers used in order by the boxes with more than one button (a box
  // with one button is answered with it); when they run out a message gets its first
  // button of Yes/OK/... order, an input is cancelled, a folder is cancelled.
  void answerMessage(TModalResult r) { messages_.push_back(r); }
  // nullopt answers Cancel.
  void answerInput(const std::optional<QString>& v) { inputs_.push_back(answer(v)); }
  void answerFolder(const std::optional<QString>& v) { folders_.push_back(answer(v)); }
  void answerFile(const std::optional<QString>& v) { files_.push_back(answer(v)); }

  const std::vector<Asked>& asked() const { return asked_; }
  // The texts of the message boxes shown, in order.
  QStringList messageTexts() const;
  void clear();

  TModalResult message(TMsgKind kind, const QString& text, int buttons) override;
  bool input(const QString& caption, const QString& prompt, QString& value,
             const QString& mask) override;
  std::optional<QString> selectFolder(const QString& start) override;
  // The save dialog and font dialog answer from their own scripts (none:
  // cancelled); a save records the proposed name as its text.
  void answerSave(const std::optional<QString>& path) { saves_.push_back(answer(path)); }
  void answerFont(const std::optional<QFont>& font) { fonts_.push_back(font); }
  std::optional<QString> saveFile(const TSaveAsk& ask) override;
  std::optional<QFont> selectFont(const QFont& start) override;
  const TSaveAsk& lastSave() const { return lastSave_; }
  std::optional<QString> selectFile(const QString& title, const QString& filter,
                                    const QString& start) override;

 private:
  std::deque<TModalResult> messages_;
  std::deque<QString> saves_;
  std::deque<std::optional<QFont>> fonts_;
  TSaveAsk lastSave_;
  // A null text stands for Cancel.
  static QString answer(const std::optional<QString>& v) {
    return v ? (v->isNull() ? QString("") : *v) : QString();
  }
  std::deque<QString> inputs_;
  std::deque<QString> folders_;
  std::deque<QString> files_;
  std::vector<Asked> asked_;
};
