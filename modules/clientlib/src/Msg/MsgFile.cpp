/*
 * Carries one file through an archive: a message header, a target name, the file's length, its
 * three time stamps, its content and a closing marker. The constructor works out the local path
 * and the name to send. Serialize then picks store or load, and both walk the same record in the
 * same order, so a change to one side needs the same change on the other. The member ok_ is the
 * running verdict: failing steps clear it, and a complete load takes it from the marker.
 */
#include "clientlib/MsgFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "clientlib/Misc.h"
#include "clientlib/TransferLog.h"
#include "machine/Machine.h"
#include "mfc/Archive.h"

// A macro and not a function, so that __LINE__ is the line of the failing call.
#define TRANSFER_ERROR(...) kavrelmisc::TransferError("MsgFile.cpp", __LINE__, __VA_ARGS__)

// A leading '*' marks a path relative to the module's folder and is cut from localPath_. Without a
// remoteName, a path under that folder is sent without it: with C:\app as the folder,
// C:\app\data\a.txt goes out as \data\a.txt. Any other path is sent as it was given, '*' included.
MsgFile::MsgFile(const char* localPath, const char* remoteName, const Msg* header) {
  if (header != nullptr) header_ = *header;
  const CString given(localPath);
  const bool relative = given.GetLength() > 0 && given.GetAt(0) == '*';
  localPath_ = relative ? given.Mid(1) : given;
  const CString folder = misc_GetModuleDir();
  if (remoteName != nullptr && *remoteName != '\0') {
    remoteName_ = remoteName;
  } else if (!folder.IsEmpty() && localPath_.Find(folder) >= 0) {
    remoteName_ = (relative ? CString("*") : CString()) + localPath_.Mid(folder.GetLength());
  } else {
    remoteName_ = localPath;
  }
  if (!localPath_.IsEmpty()) {
    // The path is tried as it stands first; only when that fails is the module's folder put in
    // front, and localPath_ keeps this longer form even if the second try fails too.
    if (!readTimes(localPath_)) {
      localPath_ = folder + localPath_;
      readTimes(localPath_);
    }
  }
}

// Sets ok_ on success as well as on failure, so the second try in the constructor wipes out the
// verdict of the first.
bool MsgFile::readTimes(const char* path) {
  CFile file;
  ok_ = file.Open(path, CFile::modeRead | CFile::shareDenyNone) &&
                file.GetFileTimes(&creation_, &lastAccess_, &lastWrite_)
            ? 1
            : 0;
  return ok_ != 0;
}

// Keeps a comma list in the header, such as "PC1,PC2". The name is cut and put in upper case
// before the lookup, and a machine already listed is not added twice.
void MsgFile::AddVisitedSlave() {
  CString name(platform::machineComputerName().substr(0, kMaxSlaveName));
  name.MakeUpper();
  if (IsVisitedSlave(name)) return;
  CString list = header_.GetParam("visited_slaves");
  list = list.IsEmpty() ? name : list + "," + name;
  header_.SetParam("visited_slaves", list);
}

// Compares whole items, so "PC1" is not found in "PC10". Only the wanted name is put in upper
// case; the list is expected to be so already, as AddVisitedSlave writes it.
BOOL MsgFile::IsVisitedSlave(const char* name) const {
  CString wanted(name);
  wanted.MakeUpper();
  const std::string list = header_.GetParam("visited_slaves").str();
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    const std::string item = list.substr(start, comma - start);
    if (!item.empty() && item == wanted.str()) return TRUE;
    // A list without a further comma puts start at size + 1, which ends the loop.
    start = comma + 1;
  }
  return FALSE;
}

void MsgFile::Serialize(CArchive& ar) {
  CNetObject::Serialize(ar);
  if (ar.IsStoring()) {
    store(ar);
  } else {
    load(ar);
  }
}

// This machine is added to the visited list before the header text is built, so the receiver sees
// it there.
void MsgFile::store(CArchive& ar) {
  AddVisitedSlave();
  ar << header_.GetText(0) << remoteName_;
  length_ = 0;
  {
    // The probe lives in its own block, so it is closed before the file is opened again with
    // writers shut out. A failure here clears ok_ but still lets the record go on.
    CFile probe;
    if (!probe.Open(localPath_, CFile::modeRead | CFile::shareDenyNone)) {
      TRANSFER_ERROR("Failed to open file (%s)", localPath_.GetString());
      ok_ = 0;
    } else if (!probe.GetFileTimes(&creation_, &lastAccess_, &lastWrite_)) {
      TRANSFER_ERROR("Failed to get file time (%s)", localPath_.GetString());
      ok_ = 0;
    }
  }
  CFile file;
  if (localPath_.IsEmpty() || !file.Open(localPath_, CFile::modeRead | CFile::shareDenyWrite)) {
    TRANSFER_ERROR("Incorrect source file %s", localPath_.GetString());
    // The receiver expects a length after the name, so zero is written even when there is no
    // content to send.
    ar << length_;
    return;
  }
  const ULONGLONG fileLength = file.GetLength();
  // The record holds four bytes of length; larger files cannot be announced.
  length_ = static_cast<DWORD>(std::min<ULONGLONG>(fileLength, 0xFFFFFFFFu));
  ar << length_;
  if (length_ == 0) {
    TRANSFER_ERROR("Zero length file %s", localPath_.GetString());
    ok_ = 0;
    return;
  }
  ar << creation_.dwLowDateTime << creation_.dwHighDateTime;
  ar << lastAccess_.dwLowDateTime << lastAccess_.dwHighDateTime;
  ar << lastWrite_.dwLowDateTime << lastWrite_.dwHighDateTime;
  std::vector<BYTE> buffer(kChunkBytes, 0);
  DWORD left = length_;
  while (left > 0) {
    const UINT want = std::min<DWORD>(left, kChunkBytes);
    file.Read(buffer.data(), want);  // a short read keeps the buffer's bytes as filler
    ar.Write(buffer.data(), want);
    left -= want;
  }
  file.Close();
  // Reached only after the whole content is written; load takes this 1 over as its ok_.
  ar << static_cast<DWORD>(1);
}

// Looks at whole parts between backslashes: "a\..\b" is refused, "a..b" passes.
bool MsgFile::isAcceptableName(const CString& name) {
  // Forward slashes would name native paths, ".." would climb out of the
  // folder the sender meant.
  if (name.Find('/') >= 0) return false;
  const std::string s = name.str();
  size_t start = 0;
  while (start <= s.size()) {
    size_t sep = s.find('\\', start);
    if (sep == std::string::npos) sep = s.size();
    if (s.compare(start, sep - start, "..") == 0) return false;
    start = sep + 1;
  }
  return true;
}

void MsgFile::load(CArchive& ar) {
  // Records of schema 1 have no header text and begin with the name.
  if (ar.GetObjectSchema() > 1) {
    CString text;
    ar >> text;
    const std::string s = text.str();
    const size_t bar1 = s.find('|');
    // Without a first bar the second search is skipped, since npos + 1 would wrap to 0. For
    // "A|7|GO|x<1>" the bars are at 1, 3 and 6, which gives "A", "7", "GO" and the parameter text
    // "x<1>". Later bars belong to the parameters.
    const size_t bar2 = bar1 == std::string::npos ? bar1 : s.find('|', bar1 + 1);
    // Text with fewer than two bars leaves the header as it was.
    if (bar2 != std::string::npos) {
      const size_t bar3 = s.find('|', bar2 + 1);
      const size_t end3 = bar3 == std::string::npos ? s.size() : bar3;
      header_.SetType(s.substr(0, bar1).c_str());
      header_.SetId(s.substr(bar1 + 1, bar2 - bar1 - 1).c_str());
      header_.SetAction(s.substr(bar2 + 1, end3 - bar2 - 1).c_str());
      header_.RemoveAllParams();
      if (bar3 != std::string::npos && bar3 + 1 < s.size())
        header_.ParseParamText(s.substr(bar3 + 1).c_str());
    }
  }
  ar >> remoteName_;
  if (remoteName_.GetLength() > 0 && remoteName_.GetAt(0) == '*') remoteName_ = remoteName_.Mid(1);
  if (!isAcceptableName(remoteName_)) {
    TRANSFER_ERROR("Bad file name %s\n", remoteName_.GetString());
    ok_ = 0;
    return;
  }
  if (remoteName_.GetLength() > 1 && remoteName_.GetAt(1) != ':' && remoteName_.GetAt(0) == '\\')
    remoteName_ = misc_GetModuleDir() + remoteName_;
  const int lastSlash = remoteName_.ReverseFind('\\');
  // A bare "a.txt" is refused, because the name must have a folder part to create.
  if (lastSlash < 0) {
    TRANSFER_ERROR("Bad file name %s\n", remoteName_.GetString());
    ok_ = 0;
    return;
  }
  const CString folder = remoteName_.Left(lastSlash);
  if (!folder.IsEmpty() && misc_MakeFolderPath(folder) == 0) {
    TRANSFER_ERROR("Failed to create directory %s\n", folder.GetString());
    ok_ = 0;
    return;
  }
  ar >> length_;
  // store writes nothing after a zero length, so reading on would take the next object's bytes for
  // time stamps.
  if (length_ == 0 || remoteName_.IsEmpty()) {
    TRANSFER_ERROR("Size %lu or name %s is incorrect", static_cast<unsigned long>(length_),
                   remoteName_.GetString());
    return;
  }
  CFile file;
  if (!file.Open(remoteName_, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite)) {
    TRANSFER_ERROR("Failed to create %s", remoteName_.GetString());
    ok_ = 0;
  }
  ar >> creation_.dwLowDateTime >> creation_.dwHighDateTime;
  ar >> lastAccess_.dwLowDateTime >> lastAccess_.dwHighDateTime;
  ar >> lastWrite_.dwLowDateTime >> lastWrite_.dwHighDateTime;
  std::vector<BYTE> buffer(kChunkBytes);
  DWORD left = length_;
  while (left > 0) {
    const UINT want = std::min<DWORD>(left, kChunkBytes);
    const UINT got = ar.Read(buffer.data(), want);
    // The content is read off even if the file could not be created, so the marker is still found
    // at its place.
    if (file.IsOpen() && got > 0) file.Write(buffer.data(), got);
    if (got < want) {
      // The archive ended inside the content: what arrived stays, marked bad.
      TRANSFER_ERROR("Archive ended after %lu of %lu bytes of %s",
                     static_cast<unsigned long>(length_ - left + got),
                     static_cast<unsigned long>(length_), remoteName_.GetString());
      ok_ = 0;
      return;
    }
    left -= want;
  }
  // Closed before the times are set, so that no write follows them.
  file.Close();
  DWORD marker = 0;
  ar >> marker;
  ok_ = static_cast<LONG>(marker);
  CFile again;
  // Opened without truncation, since only the time stamps are to change.
  if (!again.Open(remoteName_, CFile::modeWrite | CFile::modeNoTruncate | CFile::shareDenyNone)) {
    TRANSFER_ERROR("Failed to open file (%s)", remoteName_.GetString());
    ok_ = 0;
  } else if (!again.SetFileTimes(&creation_, &lastAccess_, &lastWrite_)) {
    TRANSFER_ERROR("Failed to set file time (%s)", remoteName_.GetString());
    ok_ = 0;
  }
}
