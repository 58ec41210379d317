// The object list file (atmtable.ini) as the console reads it, and the
// object numbers its lines carry.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "FuzzRoot.h"
#include "uMainLogic.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  useFuzzRoot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Lines look each other up: keep inputs to the size of a real file.
  if (size > 16384) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const TObjectListFile list = TMainLogic::ParseObjectList(bytes);
  for (const TObjectListEntry& entry : list.entries) {
    bool ok = false;
    entry.numberText.toInt(&ok);
  }
  return 0;
}
