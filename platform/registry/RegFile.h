#pragma once
// The .reg text format of regedit (in UTF-8 here), read into store changes:
//   Windows Registry Editor Version 5.00      (optional first line)
//   [HKEY_LOCAL_MACHINE\Software\X]           creates the key
//   [-HKEY_CURRENT_USER\Software\Old]         deletes a key with its sub-keys
//   "Name"="text with \\ and \""              REG_SZ;  @= is the default value
//   "N"=dword:0000000a                        REG_DWORD
//   "B"=hex:01,02,\                           REG_BINARY, continued on the next line
//     03                                      (hex(7): and so on keep their type code)
//   "Gone"=-                                  deletes a value
//   ; comment
// A file is read whole before anything changes. Free functions; Thread: any.

#include <string_view>
#include <vector>

#include "registry/KeyPath.h"
#include "registry/Registry.h"
#include "registry/Result.h"

namespace platform::registry {

struct RegFileChange {
  Hive hive = Hive::LocalMachine;
  Change change;
  int line = 0;  // where it was written, from 1
};

// The changes in file order; a line that does not fit the format fails the
// whole text with "line N: ...".
Result<std::vector<RegFileChange>> parseRegFile(std::string_view text);

// Opens every hive the changes touch, then applies each hive's changes in one
// transaction. When a hive fails after another was written, the text says so.
Status applyRegFile(const std::vector<RegFileChange>& changes);

}  // namespace platform::registry
