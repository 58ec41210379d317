#pragma once
// qCDATA_Tree: a list node that also knows its parent, its first child and
// its depth; the base of every task. Siblings form one chain through the
// list links; the parent points at one of them, its first child. Owned by
// whoever made it; not copyable. A tree is changed by one thread at a time
// (task trees are built before their threads run). No operation lets an
// exception escape.

#include <cstdint>

#include "quelmar_data/qCDATA_List.h"

class qCDATA_Tree : public qCDATA_List {
 public:
  qCDATA_Tree() = default;

  // Unlinks the node as the tree's qCDATA_List_Remove does, so that no parent
  // keeps a destroyed node as its first child; its children are left without
  // a parent rather than with a dangling one.
  ~qCDATA_Tree() override;
  // Unlinks the node from its siblings; when the parent's first child was
  // this node, its next sibling (else its previous one, else none) takes the
  // place. The node keeps its parent pointer. 1, or 0 when an override raised.
  int qCDATA_List_Remove() override;
  // Gives `node` this node's depth and links it before or after this node
  // (the list's operations, not through the virtual table); its parent is
  // not set.
  virtual void qCDATA_Tree_Before(qCDATA_Tree* node);
  virtual void qCDATA_Tree_After(qCDATA_Tree* node);

  qCDATA_Tree* qCDATA_Tree_GetParent() const { return parent_; }
  void qCDATA_Tree_SetParent(qCDATA_Tree* parent) { parent_ = parent; }
  qCDATA_Tree* qCDATA_Tree_GetChild() const { return child_; }
  void qCDATA_Tree_SetChild(qCDATA_Tree* child) { child_ = child; }
  std::uint32_t qCDATA_Tree_GetDepth() const { return depth_; }
  void qCDATA_Tree_SetDepth(std::int32_t depth) { depth_ = static_cast<std::uint32_t>(depth); }

  // Makes `child` a child one level deeper. The first child added stays
  // first and every later one is linked in right behind it (A, B, C stand
  // as A, C, B). Null is ignored.
  void qCDATA_Tree_AddChild(qCDATA_Tree* child);
  // Makes `parent` this node's parent, one level higher; this node's depth
  // stays. Null is ignored.
  void qCDATA_Tree_AddParent(qCDATA_Tree* parent);
  // The pre-order successor: the first child, else qCDATA_Tree_Shift.
  qCDATA_Tree* qCDATA_Tree_Next();
  // The next sibling, else the parent's shift, else null.
  qCDATA_Tree* qCDATA_Tree_Shift();

 private:
  qCDATA_Tree* parent_ = nullptr;
  qCDATA_Tree* child_ = nullptr;
  std::uint32_t depth_ = 0;
};
