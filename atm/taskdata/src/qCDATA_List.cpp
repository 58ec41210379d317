/*
 * Keeps nodes in a doubly linked list that has no separate head object: a node is reached from its
 * neighbours. Before and After link a new node next to this one, and removal or destruction joins
 * the neighbours to each other.
 */
#include "quelmar_data/qCDATA_List.h"

#include <memory>
#include <new>

qCDATA_List::~qCDATA_List() { unlinkList(); }

void qCDATA_List::unlinkList() noexcept {
  // The neighbours are joined while this node still knows both; clearing its links first would
  // break the chain.
  if (prev_ != nullptr) prev_->next_ = next_;
  if (next_ != nullptr) next_->prev_ = prev_;
  next_ = nullptr;
  prev_ = nullptr;
}

qCDATA_List* qCDATA_List::qCDATA_List_Last() {
  try {
    // Recursive, so the call depth grows with the number of nodes that follow.
    return next_ == nullptr ? this : next_->qCDATA_List_Last();
  } catch (...) {
    return nullptr;
  }
}

qCDATA_List* qCDATA_List::qCDATA_List_First() {
  try {
    return prev_ == nullptr ? this : prev_->qCDATA_List_First();
  } catch (...) {
    return nullptr;
  }
}

int qCDATA_List::qCDATA_List_Remove() {
  unlinkList();
  return 1;
}

void qCDATA_List::qCDATA_List_Before(qCDATA_List* node) {
  if (node == nullptr) return;
  // The node's former links are overwritten, not undone, so it must not be in a list already.
  node->prev_ = prev_;
  if (prev_ != nullptr) prev_->next_ = node;
  node->next_ = this;
  prev_ = node;
}

void qCDATA_List::qCDATA_List_After(qCDATA_List* node) {
  if (node == nullptr) return;
  node->next_ = next_;
  if (next_ != nullptr) next_->prev_ = node;
  node->prev_ = this;
  next_ = node;
}

qCDATA_List* qCDATA_NewListItem() { return new (std::nothrow) qCDATA_List; }

void qCDATA_DeleteListItem(qCDATA_List* node) {
  try {
    std::unique_ptr<qCDATA_List> owner(node);
  } catch (...) {
    // A derived destructor's exception stops here.
  }
}
