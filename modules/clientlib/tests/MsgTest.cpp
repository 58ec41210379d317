// Messages: parameter texts, copies, archive forms and class registration.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clientlib/MsgFile.h"
#include "clientlib/NetObject.h"
#include "mfc/Archive.h"

namespace {

// Checks messages in memory and in archived form: their parameter text, copying, reference counts
// and the exact bytes written for each class. The byte helpers below assemble expected archives
// from parts, which the tests compare with what CArchive wrote or feed to it as damaged input.
// Where a test writes an archive, an inner block closes it before the bytes are compared or read
// back. Integers narrow to bytes here, so callers pass values from 0 to 255.
std::vector<BYTE> bytesOf(std::initializer_list<int> list) {
  std::vector<BYTE> out;
  for (int b : list) out.push_back(static_cast<BYTE>(b));
  return out;
}

void append(std::vector<BYTE>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

// Brackets are matched in pairs, so a value may hold brackets of its own as long as they balance:
// in b<x<y>> the last one closes the parameter.
TEST(MsgTest, ParameterTextKeepsNestedBrackets) {
  Msg m("T", "1", "A");
  m.SetParam("a", "1");
  m.SetParam("b", "x<y>");
  // "a" and "b" fall into buckets 12 and 13 of the 17.
  EXPECT_EQ(m.GetParamText(), "a<1>,b<x<y>>");
  EXPECT_EQ(m.GetText(), "T|1|A|a<1>,b<x<y>>");
  Msg back;
  back.ParseParamText(m.GetParamText());
  EXPECT_EQ(back.GetParam("a"), "1");
  EXPECT_EQ(back.GetParam("b"), "x<y>");
}

// The limit is tested against the text built so far, before the next item is added, and 0 means no
// limit. With 4, "a<1>" is 4 long and not yet over, so b is added, and the 9 characters then stop
// c. With 3, the first item is already over. The result can therefore be longer than the limit.
TEST(MsgTest, ParameterTextLimitLetsTheLastItemPass) {
  Msg m;
  m.SetParam("a", "1");
  m.SetParam("b", "2");
  m.SetParam("c", "3");
  EXPECT_EQ(m.GetParamText(0), "a<1>,b<2>,c<3>");
  EXPECT_EQ(m.GetParamText(4), "a<1>,b<2>");
  EXPECT_EQ(m.GetParamText(3), "a<1>");
}

// Parsing replaces all earlier parameters, skips empty items and accepts a missing closing bracket
// at the end. The last of two equal names wins, and a name is cut to 99 characters.
TEST(MsgTest, ParseCases) {
  struct Case {
    const char* text;
    std::vector<std::pair<const char*, const char*>> params;
  };
  // The table below keeps plain pointers into these strings, so they must outlive it.
  const std::string longName(120, 'n');
  const std::string longItem = longName + "<v>";
  const std::string cutName(99, 'n');
  const Case cases[] = {
      {",,a<1>", {{"a", "1"}}},
      {"a<1", {{"a", "1"}}},
      {"a<x<y<z>>>,b<>", {{"a", "x<y<z>>"}, {"b", ""}}},
      {"a<1>,a<2>", {{"a", "2"}}},
      {"a<<>>", {{"a", "<>"}}},
      {"", {}},
      {longItem.c_str(), {{cutName.c_str(), "v"}}},
  };
  for (const Case& c : cases) {
    Msg m;
    m.SetParam("old", "gone");
    m.ParseParamText(c.text);
    // The count also proves that "old" is gone, since each case lists only what its text holds.
    EXPECT_EQ(m.GetParams().GetCount(), static_cast<INT_PTR>(c.params.size())) << c.text;
    for (const auto& [name, value] : c.params) EXPECT_EQ(m.GetParam(name), value) << c.text;
  }
}

// A missing parameter reads like an empty or zero one, so only HasParam tells them apart. Numbers
// are read up to the first character that is not a digit: "12abc" gives 12.
TEST(MsgTest, MissingParametersReadEmptyAndZero) {
  Msg m;
  m.SetParam("n", "12abc");
  EXPECT_EQ(m.GetParam("none"), "");
  EXPECT_EQ(m.GetParamInt("none"), 0);
  EXPECT_EQ(m.GetParamInt("n"), 12);
  m.SetParamInt("i", -7, 2);
  EXPECT_EQ(m.GetParam("i"), "-7");
  // The third argument of SetParamInt is a position in the order list. Position 2 stretches the
  // list to three entries, and "n", set without a position, is not recorded in it.
  ASSERT_EQ(m.GetParamOrder().GetSize(), 3);
  EXPECT_EQ(m.GetParamOrder()[2], "i");
}

// Copy construction and assignment both take over the parameters but not the order list. A new
// copy starts with an empty list, while an assigned object keeps its own, so "stale" is still
// listed there although the parameter is gone. Assignment also leaves the class as React.
TEST(MsgTest, CopiesLeaveTheOrderBehindAndWidenTheTable) {
  Msg source("DISPLAY", "3", "ACTIVATE");
  source.SetParam("a", "1", 0);
  source.SetParam("b", "2", 1);
  const Msg copy(source);
  EXPECT_EQ(copy.GetType(), "DISPLAY");
  EXPECT_EQ(copy.GetId(), "3");
  EXPECT_EQ(copy.GetAction(), "ACTIVATE");
  EXPECT_EQ(copy.GetParamText(), source.GetParamText());
  EXPECT_EQ(copy.GetParamOrder().GetSize(), 0);
  EXPECT_EQ(copy.GetParams().GetHashTableSize(), 37u);
  // A copy has its own reference count, which starts at 1 whatever the source's count is.
  EXPECT_EQ(copy.GetRefCount(), 1);

  React assigned("X", "9", "SETUP");
  assigned.SetParam("stale", "1", 0);
  assigned = source;
  EXPECT_EQ(assigned.GetType(), "DISPLAY");
  EXPECT_FALSE(assigned.HasParam("stale"));
  ASSERT_EQ(assigned.GetParamOrder().GetSize(), 1);
  EXPECT_EQ(assigned.GetParamOrder()[0], "stale");
  EXPECT_STREQ(assigned.GetRuntimeClass()->m_lpszClassName, "React");
}

// Release returns 0 while references remain and 1 when it has freed the object, so m must not be
// used after the last line. It has to be created with new for that reason.
TEST(MsgTest, LastReleaseFreesTheObject) {
  auto* m = new Msg("T", "1", "A");
  EXPECT_EQ(m->AddRef(), m);
  EXPECT_EQ(m->Release(), 0);
  EXPECT_EQ(m->GetRefCount(), 1);
  EXPECT_TRUE(m->IsValid());
  EXPECT_EQ(m->Release(), 1);
}

TEST(MsgTest, ReactArchiveFormByteForByte) {
  React r("CAMRELAY_C", "5", "DELETE");
  r.SetParam("a", "1");
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar << static_cast<CObject*>(&r);
    ar << static_cast<CObject*>(&r);  // the same object again: its index
  }
  std::vector<BYTE> want = bytesOf({0xFF, 0xFF, 0x01, 0x00, 0x05, 0x00});
  append(want, "React");
  want.push_back(10);
  append(want, "CAMRELAY_C");
  want.push_back(1);
  append(want, "5");
  want.push_back(6);
  append(want, "DELETE");
  // One parameter, its name and value with a length byte each, then index 2 for the repeated
  // object. Classes and objects share one numbering: the class React took 1 and the object 2.
  const std::vector<BYTE> tail = bytesOf({0x01, 0x00, 0x01, 'a', 0x01, '1', 0x02, 0x00});
  want.insert(want.end(), tail.begin(), tail.end());
  EXPECT_EQ(file.bytes(), want);
}

// The archive form of one object of each message class, written as an
// object: new-class tag 0xFFFF, schema, class name, then its fields.
struct GoldenCase {
  const char* name;
  // A factory and not an object, because the case must be copyable and a unique_ptr is not.
  std::function<std::unique_ptr<CObject>()> make;
  std::vector<BYTE> bytes;
};

std::vector<BYTE> operator+(std::vector<BYTE> a, const std::vector<BYTE>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Holds for texts under 255 characters, whose length fits in the single byte.
std::vector<BYTE> text(const std::string& s) {
  std::vector<BYTE> out{static_cast<BYTE>(s.size())};
  append(out, s);
  return out;
}

// Schema and name length are 16-bit values, low byte first. The high byte is fixed at 0, so both
// must stay below 256.
std::vector<BYTE> classTag(int schema, const std::string& name) {
  return bytesOf({0xFF, 0xFF, schema, 0x00, static_cast<int>(name.size()), 0x00}) +
         std::vector<BYTE>(name.begin(), name.end());
}

template <typename T>
std::function<std::unique_ptr<CObject>()> message(const char* type, const char* id,
                                                  const char* action) {
  // The lambda copies the pointers and not the texts, so the arguments must outlive it, as string
  // literals do.
  return [=] {
    auto m = std::make_unique<T>(type, id, action);
    m->SetParam("k", "v<w>");
    return m;
  };
}

// Type, id and action, then a 16-bit parameter count and each name with its value. The classes
// that use these fields differ only in their tag.
const std::vector<BYTE> kMessageFields = text("DISPLAY") + text("4") + text("ACTIVATE") +
                                         bytesOf({0x01, 0x00}) + text("k") + text("v<w>");

class GoldenBytes : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenBytes, ArchivedAsAnObject) {
  const std::unique_ptr<CObject> object = GetParam().make();
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar << object.get();
  }
  EXPECT_EQ(file.bytes(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, GoldenBytes,
    ::testing::Values(GoldenCase{"CNetObject", [] { return std::make_unique<CNetObject>(); },
                                 classTag(1, "CNetObject")},
                      GoldenCase{"Msg", message<Msg>("DISPLAY", "4", "ACTIVATE"),
                                 classTag(1, "Msg") + kMessageFields},
                      GoldenCase{"Event", message<Event>("DISPLAY", "4", "ACTIVATE"),
                                 classTag(1, "Event") + kMessageFields},
                      GoldenCase{"React", message<React>("DISPLAY", "4", "ACTIVATE"),
                                 classTag(1, "React") + kMessageFields}),
    [](const ::testing::TestParamInfo<GoldenCase>& p) { return std::string(p.param.name); });

// The second React refers back to the class already written instead of repeating its name, so
// reading it depends on the numbering built up by the objects before it.
TEST(MsgTest, ArchiveRoundTripCreatesByClassName) {
  Msg m("DISPLAY", "3", "ACTIVATE");
  Event e("TIME_ZONE", "1", "TIME");
  e.SetParam("owner", "HOST1");
  React r1("A", "1", "SETUP"), r2("A", "2", "SETUP");
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    for (CObject* o : std::initializer_list<CObject*>{&m, &e, &r1, &r2}) ar << o;
  }
  file.Seek(0, CFile::begin);
  CArchive ar(&file, CArchive::load);
  const char* names[] = {"Msg", "Event", "React", "React"};
  std::vector<std::unique_ptr<Msg>> read;
  for (const char* name : names) {
    // Msg is only the required base: objects of derived classes are accepted and keep their own
    // class.
    std::unique_ptr<CObject> o(ar.ReadObject(RUNTIME_CLASS(Msg)));
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->GetRuntimeClass()->m_lpszClassName, name);
    read.emplace_back(static_cast<Msg*>(o.release()));
  }
  EXPECT_EQ(read[1]->GetText(), "TIME_ZONE|1|TIME|owner<HOST1>");
  EXPECT_EQ(read[3]->GetId(), "2");
  EXPECT_EQ(file.GetPosition(), file.GetLength());
}

// A class without a schema cannot be created by name, so CreateObject returns null for it. The
// versionable flag on MsgFile lets it load older schemas instead of being refused. Names are
// looked up with case, so "msg" finds nothing.
TEST(MsgTest, ClassRecordsByName) {
  struct Case {
    const char* name;
    const char* base;
    UINT schema;
    bool creatable;
  };
  const Case cases[] = {
      {"CNetObject", "CObject", 1, true},
      {"Msg", "CNetObject", 1, true},
      {"Event", "Msg", 1, true},
      {"React", "Msg", 1, true},
      {"MsgFile", "CNetObject", VERSIONABLE_SCHEMA | 2, true},
      {"CNetObjectContainer", "CNetObject", kNoSchema, false},
      {"CNetObjectContainerSync", "CNetObjectContainer", kNoSchema, false},
      {"CNetFile", "CFile", kNoSchema, false},
  };
  for (const Case& c : cases) {
    const CRuntimeClass* cls = CRuntimeClass::FromName(c.name);
    ASSERT_NE(cls, nullptr) << c.name;
    EXPECT_STREQ(cls->m_pBaseClass->m_lpszClassName, c.base);
    EXPECT_EQ(cls->m_wSchema, c.schema) << c.name;
    std::unique_ptr<CObject> made(cls->CreateObject());
    EXPECT_EQ(made != nullptr, c.creatable) << c.name;
  }
  EXPECT_EQ(CRuntimeClass::FromName("msg"), nullptr);
}

// Each case breaks one thing: a class name nobody registered, schema 7 where Msg has 1, a text
// that announces 5 characters but has 2, and 0x8005, a reference to class number 5 in an archive
// that has defined none.
TEST(MsgTest, DamagedArchivesThrow) {
  struct Case {
    std::vector<BYTE> bytes;
    CArchiveException::Cause cause;
  };
  std::vector<BYTE> unknown = bytesOf({0xFF, 0xFF, 1, 0, 4, 0});
  append(unknown, "Nope");
  std::vector<BYTE> oldSchema = bytesOf({0xFF, 0xFF, 7, 0, 3, 0});
  append(oldSchema, "Msg");
  std::vector<BYTE> truncated = bytesOf({0xFF, 0xFF, 1, 0, 3, 0});
  append(truncated, "Msg");
  truncated.push_back(5);
  append(truncated, "ab");
  const Case cases[] = {{unknown, CArchiveException::badClass},
                        {oldSchema, CArchiveException::badSchema},
                        {truncated, CArchiveException::endOfFile},
                        {bytesOf({0x05, 0x80}), CArchiveException::badIndex}};
  for (const Case& c : cases) {
    CMemFile file(c.bytes);
    CArchive ar(&file, CArchive::load);
    try {
      std::unique_ptr<CObject> o(ar.ReadObject(nullptr));
      ADD_FAILURE() << "read an object from a damaged archive";
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, c.cause);
    }
  }
}

// A length below 255 takes one byte. From 255 on, 0xFF announces a 16-bit length, and from 0xFFFE
// on, 0xFF 0xFF 0xFF announces a 32-bit one. 0xFFFE cannot be a 16-bit length because MFC uses
// that value to mark wide text. The cases sit on both sides of each step.
TEST(MsgTest, TextLengthEncodings) {
  struct Case {
    size_t length;
    std::vector<BYTE> prefix;
  };
  const Case cases[] = {{0, bytesOf({0x00})},
                        {254, bytesOf({0xFE})},
                        {255, bytesOf({0xFF, 0xFF, 0x00})},
                        {0xFFFD, bytesOf({0xFF, 0xFD, 0xFF})},
                        {0xFFFE, bytesOf({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})}};
  for (const Case& c : cases) {
    const CString text(std::string(c.length, 'x'));
    CMemFile file;
    {
      CArchive ar(&file, CArchive::store);
      ar << text;
    }
    // Must stop the test on failure, as the comparison below reads as many bytes as the prefix
    // has.
    ASSERT_EQ(file.bytes().size(), c.prefix.size() + c.length);
    EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), file.bytes().begin())) << c.length;
    file.Seek(0, CFile::begin);
    CArchive in(&file, CArchive::load);
    CString back;
    in >> back;
    EXPECT_EQ(back, text);
  }
}

// Counts have no one-byte form. Up to 0xFFFE they take 2 bytes; from 0xFFFF on, that value is
// written as a signal and 4 bytes follow, which makes 6.
TEST(MsgTest, CountEncodings) {
  for (DWORD count : {0u, 0xFFFEu, 0xFFFFu, 70000u}) {
    CMemFile file;
    {
      CArchive ar(&file, CArchive::store);
      ar.WriteCount(count);
    }
    EXPECT_EQ(file.bytes().size(), count < 0xFFFF ? 2u : 6u);
    file.Seek(0, CFile::begin);
    CArchive in(&file, CArchive::load);
    EXPECT_EQ(in.ReadCount(), count);
  }
}

}  // namespace
