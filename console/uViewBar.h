#pragma once
// The history panel's status bar "sbStatus": thirteen panels drawn by the
// panel's rules (captions on blue, values on light blue, the load indicator
// as a picture, the per-cause shares as boxes in their causes' colours).
// Owned by the panel as a child widget; GUI thread.

#include <QColor>
#include <QString>
#include <QWidget>
#include <array>
#include <vector>

class TViewStatusBar : public QWidget {
 public:
  static constexpr int kPanels = 13;
  static constexpr std::array<int, kPanels> kWidths = {24, 106, 24, 144, 24, 24, 90,
                                                       24, 40, 35, 44, 35, 50};
  // One box of panel 12.
  struct TCauseBox {
    QString text;
    QColor colour;
  };

  explicit TViewStatusBar(QWidget* parent = nullptr);
  void SetText(int panel, const QString& text);
  QString Text(int panel) const { return texts_[size_t(panel)]; }
  void SetIndicator(bool on);
  void SetCauseBoxes(std::vector<TCauseBox> boxes);
  const std::vector<TCauseBox>& CauseBoxes() const { return boxes_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  std::array<QString, kPanels> texts_;
  bool indicator_ = false;
  std::vector<TCauseBox> boxes_;
};
