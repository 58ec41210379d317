#include "uCodePage.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace {

struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// Converts with iconv; a sequence that cannot be converted becomes `bad`.
QByteArray convert(const QByteArray& in, const char* to, const char* from, const QByteArray& bad,
                   int badWidth) {
  iconv_t raw = iconv_open(to, from);
  if (raw == reinterpret_cast<iconv_t>(-1)) return QByteArray();
  std::unique_ptr<void, IconvCloser> cd(raw);
  QByteArray out;
  QByteArray src = in;
  char* inPtr = src.data();
  size_t inLeft = static_cast<size_t>(src.size());
  char buf[4096];
  while (inLeft > 0) {
    char* outPtr = buf;
    size_t outLeft = sizeof buf;
    size_t r = iconv(raw, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buf, static_cast<qsizetype>(sizeof buf - outLeft));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // EILSEQ or EINVAL: skip the offending input unit.
      out.append(bad);
      const size_t skip = std::min<size_t>(static_cast<size_t>(badWidth), inLeft);
      inPtr += skip;
      inLeft -= skip;
    }
  }
  return out;
}

}  // namespace

QString FromCodePage(const QByteArray& bytes, const char* codePage) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  return QString::fromUtf8(convert(bytes, "UTF-8", codePage, "?", 1));
}

QByteArray ToCodePage(const QString& text, const char* codePage) {
  // UTF-16 in, so that one bad character is skipped as one unit.
  const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  return convert(utf16, codePage, "UTF-16LE", "?", 2);
}
