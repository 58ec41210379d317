/*
 * Builds a tree on top of the sibling list: a node knows its parent, its depth and one child, and
 * the other children hang on that child's list links. Adding and removing nodes keeps the parent's
 * child pointer valid, and Next with Shift walks the tree in pre-order without a stack.
 */
#include "quelmar_data/qCDATA_Tree.h"

qCDATA_Tree::~qCDATA_Tree() {
  try {
    // Children outliving their parent must not keep a pointer to it.
    if (child_ != nullptr) {
      for (qCDATA_List* n = child_; n != nullptr; n = n->qCDATA_List_GetNext())
        static_cast<qCDATA_Tree*>(n)->parent_ = nullptr;
      // Siblings may also stand before child_, since qCDATA_Tree_Before can link them there.
      for (qCDATA_List* n = child_->qCDATA_List_GetPrev(); n != nullptr;
           n = n->qCDATA_List_GetPrev())
        static_cast<qCDATA_Tree*>(n)->parent_ = nullptr;
    }
    // The qualified name calls this class's version directly, without virtual dispatch.
    qCDATA_Tree::qCDATA_List_Remove();
  } catch (...) {
    // Destructors never throw.
  }
}

int qCDATA_Tree::qCDATA_List_Remove() {
  try {
    // Siblings are trees: only trees are linked in by qCDATA_Tree_AddChild.
    auto* next = static_cast<qCDATA_Tree*>(qCDATA_List_GetNext());
    auto* prev = static_cast<qCDATA_Tree*>(qCDATA_List_GetPrev());
    unlinkList();
    if (parent_ != nullptr && parent_->child_ == this)
      parent_->child_ = next != nullptr ? next : prev;
    return 1;
  } catch (...) {
    return 0;
  }
}

void qCDATA_Tree::qCDATA_Tree_Before(qCDATA_Tree* node) {
  if (node == nullptr) return;
  // Only the depth is taken over; the node's parent_ is not touched.
  node->depth_ = depth_;
  qCDATA_List::qCDATA_List_Before(node);
}

void qCDATA_Tree::qCDATA_Tree_After(qCDATA_Tree* node) {
  if (node == nullptr) return;
  node->depth_ = depth_;
  qCDATA_List::qCDATA_List_After(node);
}

void qCDATA_Tree::qCDATA_Tree_AddChild(qCDATA_Tree* child) {
  if (child == nullptr) return;
  try {
    child->parent_ = this;
    // Only the child's own depth is set; nodes already below it keep theirs.
    child->depth_ = depth_ + 1;
    if (child_ != nullptr)
      child_->qCDATA_List_After(child);
    else
      child_ = child;
  } catch (...) {
    // An override's exception ends the operation.
  }
}

void qCDATA_Tree::qCDATA_Tree_AddParent(qCDATA_Tree* parent) {
  if (parent == nullptr) return;
  // Depth is unsigned, so above depth 0 the value wraps and reads as -1 when signed.
  parent->depth_ = depth_ - 1;
  const std::uint32_t mine = depth_;
  parent->qCDATA_Tree_AddChild(this);
  depth_ = mine;
}

qCDATA_Tree* qCDATA_Tree::qCDATA_Tree_Next() {
  try {
    return child_ != nullptr ? child_ : qCDATA_Tree_Shift();
  } catch (...) {
    return nullptr;
  }
}

qCDATA_Tree* qCDATA_Tree::qCDATA_Tree_Shift() {
  try {
    if (auto* next = static_cast<qCDATA_Tree*>(qCDATA_List_GetNext())) return next;
    // Climbs until an ancestor has a next sibling. A walk begun inside the tree therefore goes on
    // past the starting node's own subtree.
    return parent_ != nullptr ? parent_->qCDATA_Tree_Shift() : nullptr;
  } catch (...) {
    return nullptr;
  }
}
