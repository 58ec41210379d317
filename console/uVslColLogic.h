#pragma once
// The rules of the column-visibility dialog over one banded grid: the tree of
// bands and their columns with tick images, showing and hiding, dragging
// columns between bands and reordering bands, adding and removing bands,
// and the check at close that leaves one column visible. Acts directly on
// the grid's model, which the caller lends for one showing. Questions go
// through the prompter. GUI thread.

#include <QString>
#include <vector>

#include "grid/BandedModel.h"

// A node of the tree: a band (column -1) or one of its columns.
struct TVslNode {
  int band = -1;
  int column = -1;
  QString caption;
  int image = 0;  // 0 not ticked, 1 ticked, 2 partly ticked
  std::vector<TVslNode> children;
  bool isBand() const { return column < 0; }
};

class TVslColLogic {
 public:
  explicit TVslColLogic(platform::grid::BandedModel& view) : view_(view) {}

  // Bands in band order, fixed ones at the top; each band's columns (those
  // offered to the chooser) by row, then column position.
  std::vector<TVslNode> Fill() const;
  int BandImage(int bandId) const;

  // A click on a node's image.
  void ToggleColumn(int column);
  void ToggleBand(int bandId);
  // The buttons, for the band of the selected node.
  void UnCheckAll(int bandId);
  void CheckAll(int bandId);

  // Dragging the node `dragged` onto `target`.
  bool CanDrop(const TVslNode& dragged, const TVslNode& target) const;
  void Drop(const TVslNode& dragged, const TVslNode& target);

  // Asks for a caption and adds a band; true when one was added.
  bool AddBand();
  // Removes the selected band after asking; selected may be null.
  bool DeleteBand(const TVslNode* selected);
  // At close: a view without a visible column gets its first offered
  // column (and that column's band) back, after text 773.
  void Close();

 private:
  const TVslNode* find(const std::vector<TVslNode>& tree, const TVslNode& n) const;
  void dropColumn(const TVslNode& dragged, const TVslNode& target);
  void dropBand(const TVslNode& dragged, const TVslNode& target);

  platform::grid::BandedModel& view_;
};
