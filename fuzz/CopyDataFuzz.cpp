// The console's copy-data messages 48 (display settings) and 49 (rights):
// the payload as another process sends it.

#include <QByteArray>
#include <QSize>
#include <cstddef>
#include <cstdint>

#include "FuzzRoot.h"
#include "uMainMessages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  useFuzzRoot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TMainMessages messages;
  messages.Apply48(bytes, QSize(1920, 1080));
  messages.Apply48(bytes, QSize(0, 0));
  TMainMessages::Apply49(bytes);
  return 0;
}
