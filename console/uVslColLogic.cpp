#include "uVslColLogic.h"

#include <algorithm>

#include "uFormat.h"
#include "uPrompter.h"
#include "ui18n.h"

using platform::grid::Band;
using platform::grid::Column;

std::vector<TVslNode> TVslColLogic::Fill() const {
  std::vector<TVslNode> tree;
  for (const Band& b : view_.bands()) {
    TVslNode node{b.id, -1, b.caption, b.visible ? 1 : 0, {}};
    for (int c : view_.bandColumns(b.id)) {
      const Column& col = view_.column(c);
      if (!col.inChooser) continue;
      node.children.push_back(TVslNode{b.id, c, col.caption, col.visible ? 1 : 0, {}});
    }
    // The children go by "row_column" as three digits each, then caption.
    auto key = [this](const TVslNode& n) {
      const Column& col = view_.column(n.column);
      return QString::asprintf("%3.3d_%3.3d", col.rowIndex, col.colIndex) + n.caption;
    };
    std::stable_sort(node.children.begin(), node.children.end(),
                     [&key](const TVslNode& x, const TVslNode& y) { return key(x) < key(y); });
    node.image = BandImage(b.id);
    if (b.fixedLeft)
      tree.insert(tree.begin(), std::move(node));
    else
      tree.push_back(std::move(node));
  }
  return tree;
}

int TVslColLogic::BandImage(int bandId) const {
  const Band* b = view_.band(bandId);
  if (b == nullptr || !b->visible) return 0;
  for (int c : view_.bandColumns(bandId))
    if (view_.column(c).inChooser && !view_.column(c).visible) return 2;
  return 1;
}

void TVslColLogic::ToggleColumn(int column) {
  view_.setColumnVisible(column, !view_.column(column).visible);
}

void TVslColLogic::ToggleBand(int bandId) {
  // Image 0 becomes 1; a ticked or partly ticked band is hidden.
  view_.setBandVisible(bandId, BandImage(bandId) == 0);
}

// Both act on the columns the tree offers: a column kept out of the chooser
// (a hidden key, the time columns) keeps its visibility.
void TVslColLogic::UnCheckAll(int bandId) {
  view_.beginUpdate();
  for (int c : view_.bandColumns(bandId))
    if (view_.column(c).inChooser) view_.setColumnVisible(c, false);
  view_.endUpdate();
}

void TVslColLogic::CheckAll(int bandId) {
  view_.beginUpdate();
  view_.setBandVisible(bandId, true);
  for (int c : view_.bandColumns(bandId))
    if (view_.column(c).inChooser) view_.setColumnVisible(c, true);
  view_.endUpdate();
}

const TVslNode* TVslColLogic::find(const std::vector<TVslNode>& tree, const TVslNode& n) const {
  for (const TVslNode& b : tree) {
    if (n.isBand() && b.band == n.band) return &b;
    for (const TVslNode& c : b.children)
      if (!n.isBand() && c.column == n.column) return &c;
  }
  return nullptr;
}

bool TVslColLogic::CanDrop(const TVslNode& dragged, const TVslNode& target) const {
  if (dragged.isBand() == target.isBand() && dragged.band == target.band &&
      dragged.column == target.column)
    return false;
  // A column may go onto a column or a band, a band only onto a band.
  if (dragged.isBand() && !target.isBand()) return false;
  if (dragged.isBand()) {
    const Band* a = view_.band(dragged.band);
    const Band* b = view_.band(target.band);
    return a && b && !a->fixedLeft && !b->fixedLeft;
  }
  return true;
}

void TVslColLogic::Drop(const TVslNode& dragged, const TVslNode& target) {
  if (!CanDrop(dragged, target)) return;
  if (dragged.isBand())
    dropBand(dragged, target);
  else
    dropColumn(dragged, target);
}

void TVslColLogic::dropColumn(const TVslNode& dragged, const TVslNode& target) {
  const std::vector<TVslNode> tree = Fill();
  const TVslNode* band = find(tree, TVslNode{target.band, -1, {}, 0, {}});
  if (band == nullptr) return;
  // The column list of the target band after the tree move.
  std::vector<int> order;
  for (const TVslNode& c : band->children)
    if (c.column != dragged.column) order.push_back(c.column);
  int from = dragged.column;
  int before = target.column;
  if (!target.isBand()) {
    // Dropped on the node right after it: that node moves in front instead.
    const auto self = std::find_if(band->children.begin(), band->children.end(),
                                   [&](const TVslNode& c) { return c.column == dragged.column; });
    if (self != band->children.end() && self + 1 != band->children.end() &&
        (self + 1)->column == target.column) {
      from = target.column;
      before = dragged.column;
      order.clear();
      for (const TVslNode& c : band->children)
        if (c.column != from) order.push_back(c.column);
    }
  }
  auto at = before < 0 ? order.end() : std::find(order.begin(), order.end(), before);
  at = order.insert(at, from);
  const Column* next = (at + 1) != order.end() ? &view_.column(*(at + 1)) : nullptr;
  const Column* prev = at != order.begin() ? &view_.column(*(at - 1)) : nullptr;
  if (next != nullptr)
    view_.moveColumn(from, next->band, next->rowIndex, next->colIndex);
  else if (prev != nullptr)
    // The last child takes its previous sibling's place, in front of it.
    view_.moveColumn(from, prev->band, prev->rowIndex, prev->colIndex);
  else
    view_.moveColumn(from, target.band, 0, 0);
}

void TVslColLogic::dropBand(const TVslNode& dragged, const TVslNode& target) {
  const std::vector<TVslNode> tree = Fill();
  int from = dragged.band;
  int before = target.band;
  for (size_t i = 0; i + 1 < tree.size(); ++i)
    if (tree[i].band == dragged.band && tree[i + 1].band == target.band) {
      from = target.band;
      before = dragged.band;
    }
  std::vector<int> order;
  for (const TVslNode& b : tree)
    if (b.band != from) order.push_back(b.band);
  auto at = order.insert(std::find(order.begin(), order.end(), before), from);
  const int index =
      (at + 1) != order.end() ? view_.bandIndex(*(at + 1)) : int(view_.bands().size());
  view_.moveBand(from, index);
}

bool TVslColLogic::AddBand() {
  QString caption = Txt(774);
  if (!prompter().input(Txt(775), Txt(776), caption, QString())) return false;
  caption = caption.trimmed();
  if (caption.isEmpty()) {
    prompter().message(TMsgKind::Error, Txt(777), mbOK);
    return false;
  }
  if (view_.findBand(caption) >= 0) {
    prompter().message(TMsgKind::Error, Txt(778), mbOK);
    return false;
  }
  view_.addBand(caption);
  return true;
}

bool TVslColLogic::DeleteBand(const TVslNode* selected) {
  if (selected == nullptr || !selected->isBand()) {
    prompter().message(TMsgKind::Information, Txt(779), mbOK);
    return false;
  }
  const Band* b = view_.band(selected->band);
  if (b == nullptr) return false;
  if (!view_.bandColumns(b->id).empty()) {
    prompter().message(TMsgKind::Information, Txt(780), mbOK);
    return false;
  }
  if (b->fixedLeft || b->caption == Txt(868)) {
    prompter().message(TMsgKind::Information, Txt(781), mbOK);
    return false;
  }
  if (prompter().message(TMsgKind::Confirmation, FormatText(Txt(782), {b->caption}),
                         mbYes | mbNo) != TModalResult::Yes)
    return false;
  return view_.removeBand(b->id);
}

void TVslColLogic::Close() {
  if (!view_.visibleColumns().empty()) return;
  prompter().message(TMsgKind::Information, Txt(773), mbOK);
  for (int c = 0; c < view_.columnCount(); ++c)
    if (view_.column(c).inChooser) {
      view_.beginUpdate();
      view_.setColumnVisible(c, true);
      view_.setBandVisible(view_.column(c).band, true);
      view_.endUpdate();
      return;
    }
}
