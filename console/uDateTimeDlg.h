#pragma once
// The date-time dialog "fDateTime": the operator picks a date and time.
// The history panel makes one on first use and reuses it; shown modally.
// GUI thread.

#include <QDateTime>
#include <QDialog>
#include <optional>

class QLineEdit;
class QLabel;
class QPushButton;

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
  QLineEdit* edit_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};
