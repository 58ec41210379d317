// The virtual operations sit in the slots the platform calls them by.
// A pointer to a virtual member (Itanium C++ ABI) holds 1 + the byte offset
// of its slot in the vtable.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "clientlib/NetObject.h"
#include "clientlib/TesqObjectDLLExt.h"

namespace {

template <class Member>
std::ptrdiff_t slotOf(Member member) {
  static_assert(sizeof(Member) == 2 * sizeof(std::ptrdiff_t));
  std::ptrdiff_t raw[2];
  std::memcpy(raw, &member, sizeof raw);
  EXPECT_EQ(raw[0] & 1, 1) << "not a virtual operation";
  return (raw[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

TEST(SlotOrderTest, PrimaryOperations) {
  using T = TesqObjectDLLExt;
  const std::ptrdiff_t slots[] = {
      slotOf(&T::GetObjectType),   slotOf(&T::GetParentType),      slotOf(&T::GetTypeNumber),
      slotOf(&T::GetTypeCode),     slotOf(&T::GetTypeAlias),       slotOf(&T::GetTypeComment),
      slotOf(&T::GetTypeFlagA),    slotOf(&T::GetTypeFlagB),       slotOf(&T::NotifyA),
      slotOf(&T::FillSetupPage),   slotOf(&T::ApplySetupPage),     slotOf(&T::CloseSetupPage),
      slotOf(&T::OnSetupCommand),  slotOf(&T::GetTypeFlagC),       slotOf(&T::GetTypeFlagD),
      slotOf(&T::GetTypeFlagE),    slotOf(&T::GetTypeFlagF),       slotOf(&T::GetTypeTextA),
      slotOf(&T::GetTypeTextB),    slotOf(&T::GetTypeTextC),       slotOf(&T::SetDefaults),
      slotOf(&T::OnSetup),         slotOf(&T::OnDelete),           slotOf(&T::OnObjectInit),
      slotOf(&T::OnObjectRefresh), slotOf(&T::OnObjectRemove),     slotOf(&T::OnHostMessage),
      slotOf(&T::OnHostMessageB),  slotOf(&T::OnHostMessageC),     slotOf(&T::Release),
      slotOf(&T::CheckPair),       slotOf(&T::GetSetupDialogName), slotOf(&T::GetBitmapName),
      slotOf(&T::GetTypeTextD)};
  for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(std::size(slots)); ++i)
    EXPECT_EQ(slots[i], i);

  // The shorter form agrees on the first 30.
  using S = TesqObjectDLLExtShort;
  EXPECT_EQ(slotOf(&S::GetObjectType), 0);
  EXPECT_EQ(slotOf(&S::SetDefaults), 20);
  EXPECT_EQ(slotOf(&S::OnHostMessage), 26);
  EXPECT_EQ(slotOf(&S::Release), 29);
}

TEST(SlotOrderTest, InterfacesStartWithQueryInterfaceAndTheDestructor) {
  // The destructor takes two slots here (complete and deleting), one on the
  // platform's original compiler; the operations after it keep their order.
  using I = ITesqObjectDLLExt;
  EXPECT_EQ(slotOf(&I::QueryInterface), 0);
  EXPECT_EQ(slotOf(&I::GetObjectType), 3);
  EXPECT_EQ(slotOf(&I::Release), 3 + 29);
  EXPECT_EQ(slotOf(&I::CheckPair), 3 + 30);
  EXPECT_EQ(slotOf(&I::GetExtFlag), 3 + 31);
  EXPECT_EQ(slotOf(&IResourceNames::GetSetupDialogName), 3);
  EXPECT_EQ(slotOf(&IResourceNames::GetBitmapName), 4);
  EXPECT_EQ(slotOf(&IObjectUpdateNotifier::OnObjectUpdated), 3);
}

TEST(SlotOrderTest, HostPositions) {
  using H = ITesqHost;
  struct Case {
    std::ptrdiff_t slot;
    std::ptrdiff_t position;
  };
  const Case cases[] = {{slotOf(&H::SendMsg), 0},          {slotOf(&H::ObjectExists), 3},
                        {slotOf(&H::TestObject), 4},       {slotOf(&H::GetObjectName), 7},
                        {slotOf(&H::GetObjectState), 8},   {slotOf(&H::GetParam), 11},
                        {slotOf(&H::GetParamInt), 12},     {slotOf(&H::GetParamList), 13},
                        {slotOf(&H::GetObjectParams), 15}, {slotOf(&H::SetParamInt), 16},
                        {slotOf(&H::GetAncestorId), 19},   {slotOf(&H::ListObjects), 20},
                        {slotOf(&H::SetParam), 24},        {slotOf(&H::GetTypeByTitle), 26},
                        {slotOf(&H::ListTypeEvents), 27},  {slotOf(&H::GetEventByTitle), 28},
                        {slotOf(&H::GetEventTitle), 29},   {slotOf(&H::ListChildTypes), 39},
                        {slotOf(&H::GetPersonAt), 41},     {slotOf(&H::GetTypeParent), 43},
                        {slotOf(&H::GetTypeTitle), 58}};
  for (const Case& c : cases) EXPECT_EQ(c.slot, c.position);
}

TEST(SlotOrderTest, MessageAndArrayOperationsFollowCObject) {
  EXPECT_EQ(slotOf(&CObject::GetRuntimeClass), 0);
  EXPECT_EQ(slotOf(&CObject::Serialize), 3);  // after the two destructor slots
  EXPECT_EQ(slotOf(&CObject::AssertValid), 4);
  EXPECT_EQ(slotOf(&CObject::Dump), 5);
  EXPECT_EQ(slotOf(&CNetObject::AddRef), 6);
  EXPECT_EQ(slotOf(&CNetObject::Release), 7);
  EXPECT_EQ(slotOf(&CNetObject::IsValid), 8);
  EXPECT_EQ(slotOf(&CNetObject::SetContext), 9);
  EXPECT_EQ(slotOf(&CTesqObjectDLLExtArray::Release), 6);
}

}  // namespace
