// The client library's archive reader: a message (Msg) and a file transfer
// (MsgFile) read from the bytes another process sent. The first byte picks
// which. A transfer is read only when it names its file with a drive letter
// (a name with another character before the colon is a path relative to the
// current folder), so that what it stores stays inside the fuzz root.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzRoot.h"
#include "clientlib/MsgFile.h"
#include "clientlib/NetObject.h"
#include "clientlib/TransferLog.h"
#include "mfc/Archive.h"
#include "mfc/File.h"

namespace {

void noError(const char*, int, const char*, const char*) {}

bool namesADrive(const std::vector<BYTE>& bytes) {
  try {
    CMemFile memory(bytes);
    CArchive ar(&memory, CArchive::load);
    CString header, name;
    ar >> header >> name;
    const char* n = name;
    if (n[0] == '*') ++n;
    const bool letter = (n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= 'a' && n[0] <= 'z');
    return letter && n[1] == ':';
  } catch (...) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  useFuzzRoot();
  kavrelmisc::SetTransferErrorSink(noError);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<BYTE> bytes(data + 1, data + size);
  try {
    CMemFile memory(bytes);
    CArchive ar(&memory, CArchive::load);
    if (data[0] % 2 == 0) {
      Msg message;
      message.Serialize(ar);
      message.GetText();
    } else if (namesADrive(bytes)) {
      ar.SetObjectSchema(2);
      MsgFile file;
      file.Serialize(ar);
    }
  } catch (...) {
    // The archive's own exceptions: the bytes ended or were not an archive.
  }
  return 0;
}
