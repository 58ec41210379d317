// The client library's message text forms: parameter text parsed, written
// back and parsed again, and a message's whole text form.

#include <cstddef>
#include <cstdint>
#include <string>

#include "clientlib/NetObject.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Msg first("TYPE", "ID", "ACTION");
  first.ParseParamText(text.c_str());
  const CString written = first.GetParamText();
  Msg second;
  second.ParseParamText(written);
  first.GetText(100);
  return 0;
}
