#pragma once
// The date-condition frame "frDateFilter": an operation list and one or two
// date editors that restrict a list to a date range. Its owner places it,
// learns of every change through OnDblClick and asks GetWhere for the SQL
// condition. The rules live in TDateFilterLogic. GUI thread.

#include <QFrame>
#include <functional>

#include "uDateFilterLogic.h"

class QComboBox;
class QLabel;
class QLineEdit;

class TfrDateFilter : public QFrame {
 public:
  explicit TfrDateFilter(QWidget* parent = nullptr);

  // The frame's double-click event: the condition changed.
  std::function<void()> OnDblClick;

  bool IsSet() const { return logic_.IsSet(); }
  QString GetWhere(const QString& fieldName);
  QString Description() const { return logic_.Description(); }
  // Errors go to an error box (text 772).
  void SetInit(const QString& operationText, const QDate& from, const QDate& to);

  QComboBox* etOp() const { return etOp_; }
  QLineEdit* etFrom() const { return etFrom_; }
  QLineEdit* etTo() const { return etTo_; }
  const TDateFilterLogic& Logic() const { return logic_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildUi();
  void showState(const TDateFilterLogic& state);
  void etOpPropertiesChange(int index);
  void etFromPropertiesEditValueChanged();
  void etToPropertiesEditValueChanged();

  TDateFilterLogic logic_;
  QComboBox* etOp_ = nullptr;
  QLineEdit* etFrom_ = nullptr;
  QLineEdit* etTo_ = nullptr;
  QLabel* dash_ = nullptr;
  bool showing_ = false;  // the widgets are being set from the logic
};
