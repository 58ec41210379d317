/*
 * Holds a reference-counted base object and a message made of a type, an id, an action and a table
 * of named values. A message has two outward forms. GetText joins the parts with '|' and appends
 * the table as name<value> entries, which ParseParamText can read back; Serialize writes the
 * strings and the table to an archive directly.
 */
#include "clientlib/NetObject.h"

#include <cstdlib>

#include "mfc/Archive.h"

CNetObject* CNetObject::AddRef() {
  refCount_.fetch_add(1);
  return this;
}

// fetch_sub gives the count before the step, so 1 means this was the last reference. The object
// must come from new, and after a result of 1 the caller must not touch it again.
int CNetObject::Release() {
  if (refCount_.fetch_sub(1) == 1) {
    delete this;  // the count's owner: the last reference frees the object
    return 1;
  }
  return 0;
}

BOOL CNetObject::IsValid() { return TRUE; }

void CNetObject::SetContext(void* context) { context_ = context; }

Msg::Msg(const char* type, const char* id, const char* action)
    : type_(type), id_(id), action_(action) {}

Msg::Msg(const Msg& other) : CNetObject(other) { copyFrom(other); }

// Without the self check, copyFrom would set up the table anew while also reading from it.
Msg& Msg::operator=(const Msg& other) {
  if (this != &other) copyFrom(other);
  return *this;
}

void Msg::copyFrom(const Msg& other) {
  type_ = other.type_;
  id_ = other.id_;
  action_ = other.action_;
  // Pre-size the table for the entries to come.
  params_.InitHashTable(other.params_.GetHashTableSize() + 20);
  CString name, value;
  for (POSITION pos = other.params_.GetStartPosition(); pos != nullptr;) {
    other.params_.GetNextAssoc(pos, name, value);
    params_.SetAt(name, value);
  }
}

// A missing name gives an empty text, the same as a value stored empty; HasParam tells the two
// apart.
CString Msg::GetParam(const char* name) const {
  CString value;
  params_.Lookup(name, value);
  return value;
}

// Missing or non-numeric text counts as 0.
int Msg::GetParamInt(const char* name) const { return std::atoi(GetParam(name)); }

BOOL Msg::HasParam(const char* name) const {
  CString value;
  return params_.Lookup(name, value);
}

// A negative position stores the value and leaves order_ alone.
void Msg::SetParam(const char* name, const char* value, int position) {
  params_.SetAt(name, value);
  if (position >= 0) order_.SetAtGrow(position, CString(name));
}

void Msg::SetParamInt(const char* name, int value, int position) {
  CString text;
  text.Format("%d", value);
  SetParam(name, text, position);
}

// The limit is tested before each entry, so entries are never cut and the result may run over.
// With limit 5, "a<1>" has length 4 and lets ",b<2>" follow, giving 9. A limit of 0 or less means
// none.
CString Msg::GetParamText(int limit) const {
  std::string out;
  out.reserve(std::max<size_t>(65536, 10 * static_cast<size_t>(params_.GetCount())));
  CString name, value;
  bool first = true;
  for (POSITION pos = params_.GetStartPosition(); pos != nullptr;) {
    if (limit > 0 && out.size() > static_cast<size_t>(limit)) break;
    params_.GetNextAssoc(pos, name, value);
    // The 3 covers the comma and the two brackets.
    const size_t needed = name.str().size() + value.str().size() + 3;
    if (out.size() + needed > out.capacity()) out.reserve(out.capacity() + needed + 65536);
    if (!first) out += ',';
    first = false;
    out += name.str();
    out += '<';
    out += value.str();
    out += '>';
  }
  return CString(std::move(out));
}

CString Msg::GetText(int limit) const {
  return type_ + "|" + id_ + "|" + action_ + "|" + GetParamText(limit);
}

// Replaces the whole table; null text just empties it. Brackets may nest in a value:
// "a<b<1>>,c<2>" gives a = "b<1>" and c = "2". A value that is never closed runs to the end of the
// text.
void Msg::ParseParamText(const char* text) {
  params_.RemoveAll();
  const std::string s = text != nullptr ? text : "";
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ',') ++i;
    if (i >= s.size()) break;
    const size_t open = s.find('<', i);
    if (open == std::string::npos) break;  // a name without a value ends the text
    // Names are at most 99 characters; the rest of a longer one is cut.
    std::string name = s.substr(i, std::min<size_t>(open - i, kMaxParamName));
    size_t j = open + 1;
    int depth = 1;
    std::string value;
    for (; j < s.size(); ++j) {
      if (s[j] == '<') {
        ++depth;
      } else if (s[j] == '>' && --depth == 0) {
        // Only the '>' that brings the depth back to 0 ends the value; inner ones are kept as
        // text.
        break;
      }
      value += s[j];
    }
    params_.SetAt(name.c_str(), value.c_str());
    // Past the closing '>' and the separating comma after it.
    i = j < s.size() ? j + 2 : s.size();
  }
}

void Msg::Serialize(CArchive& ar) {
  CNetObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar << type_ << id_ << action_;
  } else {
    ar >> type_ >> id_ >> action_;
  }
  params_.Serialize(ar);
}
