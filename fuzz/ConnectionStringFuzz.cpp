// The connection-string parser: a stored or typed ADO connection string.

#include <QString>
#include <cstddef>
#include <cstdint>

#include "ado/ConnectionString.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto parsed = platform::ado::ConnectionString::parse(text);
  parsed.target();
  // Writes the parsed form back and parses it again, so toString also runs on odd input. The
  // results are dropped: this target finds crashes, not wrong values.
  platform::ado::ConnectionString::parse(parsed.toString()).target();
  platform::ado::initialCatalog(text);
  return 0;
}
