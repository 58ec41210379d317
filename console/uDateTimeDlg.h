#pragma once
// The date-time dialog "fDateTime": the operator picks a date and time.
// The history panel makes one on first use and reuses it; shown modally.
// GUI thread.

#include <QDateTime>
#include <QDialog>
#include <QLineEdit>
#include <optional>

class QLabel;
class QPushButton;

// The masked date-and-time editor of the console's dialogs: digits are
// typed into "dd.mm.yyyy hh:nn:ss" (or "dd.mm.yy hh:nn:ss" with a short
// year) and read back as the console reads a typed date. GUI thread.
class TDateTimeEdit : public QLineEdit {
 public:
  explicit TDateTimeEdit(QWidget* parent = nullptr, bool shortYear = false);

  // An invalid value empties the editor.
  void setValue(const QDateTime& value);
  // The typed date and time; none for a text that is no date (the reason
  // in why when given).
  std::optional<QDateTime> value(QString* why = nullptr) const;
  // Nothing but the mask's separators is in the editor.
  bool isBlank() const;

 private:
  QString format_;
};

class TfDateTime : public QDialog {
 public:
  explicit TfDateTime(QWidget* parent = nullptr);

  // Caption, prompt and start value; after OK the chosen date and time.
  void Prepare(const QString& caption, const QString& prompt, const QDateTime& start);
  std::optional<QDateTime> Value() const;

  QLabel* MainLabel() const { return mainLabel_; }
  QLineEdit* cxDateEdit() const { return edit_; }
  QPushButton* btnOK() const { return ok_; }
  QPushButton* btnCancel() const { return cancel_; }

  // OK with no date keeps the dialog open.
  void done(int result) override;

 private:
  void setValue(const QDateTime& value);

  QLabel* mainLabel_ = nullptr;
  TDateTimeEdit* edit_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};
