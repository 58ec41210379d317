#pragma once
// The prompter of the running console: real message boxes, the masked input
// box and the folder dialog, with the translated captions and buttons of
// dialogTexts(). Made and installed by the program after the application
// object exists; the program owns it. GUI thread.

#include <QString>

#include "uPrompter.h"

class QWidget;

class TWidgetPrompter : public TPrompter {
 public:
  // Boxes are shown over parent (nullptr: the active window, else a
  // stay-on-top window shown, else the main window), and above every
  // stay-on-top window of the console.
  explicit TWidgetPrompter(QWidget* parent = nullptr) : parent_(parent) {}

  // Each box's text is also appended as one line to this file before the
  // box shows (empty: none), so that a test or the demo can see what the
  // program asked of its operator.
  void setTranscript(const QString& file) { transcript_ = file; }

  TModalResult message(TMsgKind kind, const QString& text, int buttons) override;
  bool input(const QString& caption, const QString& prompt, QString& value,
             const QString& mask) override;
  // start and the answer in Windows form when they lie on the stand-in
  // machine's drives.
  std::optional<QString> selectFolder(const QString& start) override;
  std::optional<QString> saveFile(const TSaveAsk& ask) override;
  std::optional<QFont> selectFont(const QFont& start) override;
  // The answer in Windows form when it lies on the stand-in machine's drives.
  std::optional<QString> selectFile(const QString& title, const QString& filter,
                                    const QString& start) override;

 private:
  QWidget* owner() const;

  void note(const QString& text) const;

  QWidget* parent_;
  QString transcript_;
};
