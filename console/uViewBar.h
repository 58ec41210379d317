#pragma once
// The history panel's status bar "sbStatus": thirteen panels drawn by the
// panel's rules (captions on blue, values on light blue, the load indicator
// as a picture, the per-cause shares as boxes in their causes' colours).
// Each pane is at least as wide as its text; a caption keeps to its value,
// and what does not fit the bar's width goes to a further row. Owned by
// the panel as a child widget; GUI thread.

#include <QColor>
#include <QRect>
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
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

  // Where the panes go in a bar of a width: panels 0 to 11, then one rect
  // per cause box (panel 12 when there are none), and the rows' count.
  struct TPlaces {
    std::vector<QRect> rects;
    int rows = 1;
  };
  TPlaces Places(int width) const;
  // The text a place shows (panel texts, then the boxes' texts).
  QString PlaceText(size_t place) const;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int rowHeight() const;
  int paneWidth(int panel) const;

  std::array<QString, kPanels> texts_;
  bool indicator_ = false;
  std::vector<TCauseBox> boxes_;
};
