#pragma once
// qCDATA_List: the doubly linked list node that every record and task of the
// ATM side derives from. The application word is pointer-sized so that a
// node can carry a pointer; the library never interprets it. Derived classes
// in other libraries override the virtual operations in the order declared
// here. Owned by whoever made it (free store nodes through
// qCDATA_DeleteListItem); not copyable. A chain is changed by one thread at a
// time. No operation lets an exception escape.

#include <cstdint>

class qCDATA_List {
 public:
  qCDATA_List() = default;
  qCDATA_List(const qCDATA_List&) = delete;
  qCDATA_List& operator=(const qCDATA_List&) = delete;

  // Unlinks the node as the list's qCDATA_List_Remove does.
  virtual ~qCDATA_List();
  // The last node of the chain, one virtual call per node; null when an
  // override raised an exception.
  virtual qCDATA_List* qCDATA_List_Last();
  // The first node of the chain, in the same way.
  virtual qCDATA_List* qCDATA_List_First();
  // Links the neighbours to each other and clears both own links. 1.
  virtual int qCDATA_List_Remove();
  // Links `node` in just before this node.
  virtual void qCDATA_List_Before(qCDATA_List* node);
  // Links `node` in just after this node.
  virtual void qCDATA_List_After(qCDATA_List* node);

  qCDATA_List* qCDATA_List_GetNext() const { return next_; }
  void qCDATA_List_SetNext(qCDATA_List* node) { next_ = node; }
  qCDATA_List* qCDATA_List_GetPrev() const { return prev_; }
  void qCDATA_List_SetPrev(qCDATA_List* node) { prev_ = node; }
  std::uintptr_t qCDATA_List_GetAppl() const { return appl_; }
  void qCDATA_List_SetAppl(std::intptr_t word) { appl_ = static_cast<std::uintptr_t>(word); }

 protected:
  // The unlinking itself, shared by the destructor and qCDATA_List_Remove.
  void unlinkList() noexcept;

 private:
  qCDATA_List* next_ = nullptr;
  qCDATA_List* prev_ = nullptr;
  std::uintptr_t appl_ = 0;
};

// A new empty node on the free store; null when memory runs out.
qCDATA_List* qCDATA_NewListItem();
// Destroys the node through its virtual destructor; null is ignored.
void qCDATA_DeleteListItem(qCDATA_List* node);
