#pragma once
// A layout that places its widgets in a row and wraps them onto further
// rows when the row is full, so that a toolbar narrower than its buttons
// shows every button instead of drawing them over each other. Owned by its
// widget like any layout; GUI thread.

#include <QLayout>
#include <QList>

class TFlowLayout : public QLayout {
 public:
  explicit TFlowLayout(QWidget* parent = nullptr, int spacing = 2);
  ~TFlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return int(items_.size()); }
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Lays the items out in rect (or only measures); the height used.
  int place(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;
};
