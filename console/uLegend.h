#pragma once
// The history panel's colour legend "fLegend": one coloured line per item
// its owner adds, and the status column's codes at the bottom. Made by its
// owner with a parent; GUI thread.

#include <QColor>
#include <QDialog>
#include <optional>

class QListWidget;
class QTreeWidget;

class TfLegend : public QDialog {
 public:
  explicit TfLegend(QWidget* parent = nullptr);

  void AddItem(const QString& text, const QColor& colour);

  // How a status code's row is drawn: the window's background for "-",
  // red for "?", nothing at all for any other code.
  static std::optional<QColor> StatusBackground(const QString& code, const QColor& window);

  QListWidget* lbClient() const { return lbClient_; }
  QTreeWidget* lvStatus() const { return lvStatus_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool placed_ = false;  // centred on the screen at its first show
  QListWidget* lbClient_ = nullptr;
  QTreeWidget* lvStatus_ = nullptr;
};
