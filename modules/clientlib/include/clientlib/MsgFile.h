#pragma once
// MsgFile: one file sent between the platform's processes inside an archive,
// with a header message that routes and describes it. Storing writes the
// header's text form, the remote name, the length, the three file times, the
// content and an end marker; loading stores the content under the remote
// name (relative names under the host program's folder) and reports each
// failure through the ok field and the transfer's error lines, never by
// throwing (file and archive exceptions pass through). One thread at a time.

#include "clientlib/NetObject.h"

class MsgFile : public CNetObject {
  DECLARE_SERIAL(MsgFile)

 public:
  // Bytes moved per read or write of the content.
  static constexpr UINT kChunkBytes = 30720;
  static constexpr int kMaxSlaveName = 100;

  MsgFile() : MsgFile("", "", nullptr) {}
  // A local path beginning with "*" is relative to the host program's
  // folder. Opens the file to read its times; ok tells whether it opened.
  MsgFile(const char* localPath, const char* remoteName, const Msg* header = nullptr);
  MsgFile(const MsgFile&) = delete;
  MsgFile& operator=(const MsgFile&) = delete;
  ~MsgFile() override = default;

  // Adds this computer's name (upper case) to the header's "visited_slaves".
  void AddVisitedSlave();
  BOOL IsVisitedSlave(const char* name) const;

  void Serialize(CArchive& ar) override;

  BOOL IsOk() const { return ok_ != 0; }
  const CString& GetRemoteName() const { return remoteName_; }
  const CString& GetLocalPath() const { return localPath_; }
  DWORD GetLength() const { return length_; }
  const FILETIME& GetCreationTime() const { return creation_; }
  const FILETIME& GetLastAccessTime() const { return lastAccess_; }
  const FILETIME& GetLastWriteTime() const { return lastWrite_; }
  Msg& GetHeader() { return header_; }
  const Msg& GetHeader() const { return header_; }

 private:
  void store(CArchive& ar);
  void load(CArchive& ar);
  bool readTimes(const char* path);
  // Whether a received name stays inside what a sender may name.
  static bool isAcceptableName(const CString& name);

  LONG ok_ = 0;
  CString remoteName_;
  CString localPath_;
  FILETIME creation_{};
  FILETIME lastAccess_{};
  FILETIME lastWrite_{};
  DWORD length_ = 0;
  Msg header_;
};
