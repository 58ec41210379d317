/*
 * Checks how nodes are linked, removed and destroyed in lists and trees, and how a record file
 * keeps its chain, count and index in step. The chain and preOrder helpers turn a structure into a
 * vector of pointers, so a test can compare a whole order at once. Most nodes are local variables,
 * so their destructors run the unlinking code as well.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "quelmar_data/qCDATA_File.h"
#include "quelmar_data/qCDATA_List.h"
#include "quelmar_data/qCDATA_Record.h"
#include "quelmar_data/qCDATA_Tree.h"

namespace {

// Follows next links only; previous links need checks of their own.
std::vector<qCDATA_List*> chain(qCDATA_List* first) {
  std::vector<qCDATA_List*> out;
  for (qCDATA_List* n = first; n != nullptr; n = n->qCDATA_List_GetNext()) out.push_back(n);
  return out;
}

TEST(ListTest, LinksBeforeAfterAndRemove) {
  qCDATA_List a, b, c;
  EXPECT_EQ(a.qCDATA_List_Last(), &a);
  EXPECT_EQ(a.qCDATA_List_First(), &a);

  // After gives a, c; Before on c then puts b between them, which changes links on both sides.
  a.qCDATA_List_After(&c);
  c.qCDATA_List_Before(&b);
  EXPECT_EQ(chain(&a), (std::vector<qCDATA_List*>{&a, &b, &c}));
  EXPECT_EQ(b.qCDATA_List_Last(), &c);
  EXPECT_EQ(b.qCDATA_List_First(), &a);
  EXPECT_EQ(c.qCDATA_List_GetPrev(), &b);

  EXPECT_EQ(b.qCDATA_List_Remove(), 1);
  EXPECT_EQ(chain(&a), (std::vector<qCDATA_List*>{&a, &c}));
  EXPECT_EQ(c.qCDATA_List_GetPrev(), &a);
  // The removed node must forget its neighbours, or its destructor would relink them.
  EXPECT_EQ(b.qCDATA_List_GetNext(), nullptr);
  EXPECT_EQ(b.qCDATA_List_GetPrev(), nullptr);
}

TEST(ListTest, DestroyingANodeUnlinksIt) {
  qCDATA_List a, c;
  qCDATA_List* b = qCDATA_NewListItem();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->qCDATA_List_GetAppl(), 0u);
  // The value is stored unsigned, so -1 reads back as the largest uintptr_t.
  b->qCDATA_List_SetAppl(-1);
  EXPECT_EQ(b->qCDATA_List_GetAppl(), UINTPTR_MAX);
  a.qCDATA_List_After(b);
  b->qCDATA_List_After(&c);
  // b is the only node here from the heap; its destructor must join a and c.
  qCDATA_DeleteListItem(b);
  qCDATA_DeleteListItem(nullptr);
  EXPECT_EQ(chain(&a), (std::vector<qCDATA_List*>{&a, &c}));
}

// A root with children A, B, C (added in that order) and A's child A1.
struct Family {
  // Members are destroyed in reverse order, so a1 and the children go before the root.
  qCDATA_Tree root, a, b, c, a1;
  Family() {
    root.qCDATA_Tree_AddChild(&a);
    root.qCDATA_Tree_AddChild(&b);
    root.qCDATA_Tree_AddChild(&c);
    a.qCDATA_Tree_AddChild(&a1);
  }
};

std::vector<qCDATA_Tree*> preOrder(qCDATA_Tree* root) {
  std::vector<qCDATA_Tree*> out;
  // Starts at the root's successor, so the root itself is not in the result.
  for (qCDATA_Tree* n = root->qCDATA_Tree_Next(); n != nullptr; n = n->qCDATA_Tree_Next())
    out.push_back(n);
  return out;
}

TEST(TreeTest, ChildrenStandFirstThenNewestAndWalkInPreOrder) {
  Family f;
  EXPECT_EQ(f.root.qCDATA_Tree_GetChild(), &f.a);
  // A stays first and each later child goes directly behind it: A, then A B, then A C B.
  EXPECT_EQ(chain(&f.a), (std::vector<qCDATA_List*>{&f.a, &f.c, &f.b}));
  EXPECT_EQ(preOrder(&f.root), (std::vector<qCDATA_Tree*>{&f.a, &f.a1, &f.c, &f.b}));
  EXPECT_EQ(f.a1.qCDATA_Tree_GetDepth(), 2u);
  EXPECT_EQ(f.b.qCDATA_Tree_GetParent(), &f.root);
}

TEST(TreeTest, RemovingTheFirstChildPromotesASibling) {
  Family f;
  // The list was A, C, B, so C follows A and becomes the root's child.
  EXPECT_EQ(f.a.qCDATA_List_Remove(), 1);
  EXPECT_EQ(f.root.qCDATA_Tree_GetChild(), &f.c);
  // Removal takes the node out of the sibling list but leaves its parent pointer set.
  EXPECT_EQ(f.a.qCDATA_Tree_GetParent(), &f.root);

  // The last sibling has no next one: the previous one takes the place.
  EXPECT_EQ(f.c.qCDATA_List_Remove(), 1);
  EXPECT_EQ(f.root.qCDATA_Tree_GetChild(), &f.b);

  EXPECT_EQ(f.a1.qCDATA_List_Remove(), 1);
  // With no sibling to take over, the child pointer becomes null.
  EXPECT_EQ(f.a.qCDATA_Tree_GetChild(), nullptr);
}

TEST(TreeTest, DestroyedChildLeavesNoDanglingFirstChild) {
  qCDATA_Tree root;
  {
    // The inner scope destroys the child while its parent is still alive.
    qCDATA_Tree only;
    root.qCDATA_Tree_AddChild(&only);
  }
  EXPECT_EQ(root.qCDATA_Tree_GetChild(), nullptr);
}

TEST(TreeTest, AddParentKeepsDepthAndBeforeAfterCopyDepth) {
  qCDATA_Tree node, parent, sibling;
  node.qCDATA_Tree_AddParent(&parent);
  EXPECT_EQ(node.qCDATA_Tree_GetDepth(), 0u);
  // 0 - 1 wraps in the unsigned depth; the cast shows it as -1.
  EXPECT_EQ(static_cast<std::int32_t>(parent.qCDATA_Tree_GetDepth()), -1);
  EXPECT_EQ(parent.qCDATA_Tree_GetChild(), &node);

  node.qCDATA_Tree_After(&sibling);
  EXPECT_EQ(sibling.qCDATA_Tree_GetDepth(), 0u);
  // After copies the depth but does not make the sibling a child of the parent.
  EXPECT_EQ(sibling.qCDATA_Tree_GetParent(), nullptr);
  EXPECT_EQ(node.qCDATA_List_GetNext(), &sibling);
}

TEST(RecordTest, CopiesItsBytes) {
  std::uint8_t bytes[] = {1, 2, 3};
  qCDATA_Record r(7, 8, 3, bytes);
  // Changing the source afterwards shows whether the record holds its own copy.
  bytes[0] = 9;
  EXPECT_EQ(r.qCDATA_Record_GetTag(), 7u);
  EXPECT_EQ(r.qCDATA_Record_GetIndex(), 8u);
  ASSERT_EQ(r.qCDATA_Record_GetLength(), 3u);
  EXPECT_EQ(r.qCDATA_Record_GetData()[0], 1);
  // A length of 0 allocates nothing, even with a source given.
  EXPECT_EQ(qCDATA_Record(1, 2, 0, bytes).qCDATA_Record_GetData(), nullptr);
}

TEST(RecordFileTest, IndexHoldsRecordsInOrderAdded) {
  qCDATA_File file;
  const std::uint8_t byte = 0x5A;
  for (std::uint32_t tag = 10; tag < 13; ++tag)
    ASSERT_EQ(file.qCDATA_File_Add(tag, tag - 10, 1, &byte), 1);
  EXPECT_EQ(file.qCDATA_File_GetCount(), 3u);
  // There is no index until qCDATA_File_Opt has built it, so access throws.
  EXPECT_THROW(file[0], int);

  ASSERT_EQ(file.qCDATA_File_Opt(), 1);
  // The chain runs newest first, 12, 11, 10; the index is filled from its end, so slot 0 holds tag
  // 10.
  EXPECT_EQ(file[0]->qCDATA_Record_GetTag(), 10u);
  EXPECT_EQ(file[2]->qCDATA_Record_GetTag(), 12u);
  // EXPECT_THROW checks only the type; the thrown value needs a handler.
  try {
    file[3];
    FAIL() << "no exception";
  } catch (int code) {
    EXPECT_EQ(code, -1);
  }
  EXPECT_EQ(file.qCDATA_File_SetAt(3, nullptr), 0);
  // Two slots now point at one record. The clean-up walks the chain, not the index, so the record
  // is still destroyed once.
  EXPECT_EQ(file.qCDATA_File_SetAt(1, file[0]), 1);
}

TEST(RecordFileTest, RemovingOneRecordKeepsChainCountAndIndex) {
  qCDATA_File file;
  for (std::uint32_t tag = 0; tag < 3; ++tag) file.qCDATA_File_Add(tag, 0, 0, nullptr);
  file.qCDATA_File_Opt();
  // Slot 1 holds tag 1. An index existed, so it is rebuilt over the remaining tags 0 and 2.
  file.qCDATA_File_CleanUp(file[1]);
  EXPECT_EQ(file.qCDATA_File_GetCount(), 2u);
  EXPECT_EQ(file[0]->qCDATA_Record_GetTag(), 0u);
  EXPECT_EQ(file[1]->qCDATA_Record_GetTag(), 2u);

  qCDATA_Record stranger(9, 0, 0, nullptr);
  // A record outside the chain is not found and must be left alone; destroying this local variable
  // would be an error.
  file.qCDATA_File_CleanUp(&stranger);
  EXPECT_EQ(file.qCDATA_File_GetCount(), 2u);

  file.qCDATA_File_CleanUp();
  EXPECT_EQ(file.qCDATA_File_GetCount(), 0u);
  EXPECT_EQ(file.qCDATA_File_GetFirst(), nullptr);
  // The index goes with the records, so access throws again.
  EXPECT_THROW(file[0], int);
}

}  // namespace
