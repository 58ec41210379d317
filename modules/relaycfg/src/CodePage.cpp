/*
 * Both directions run through one iconv loop that replaces what it can't convert and carries on to
 * the end. An encoding pair that iconv can't open gives an empty result.
 */
#include "CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace relaycfg {
namespace {

std::string convert(const std::string& in, const char* to, const char* from) {
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::unique_ptr<void, int (*)(iconv_t)> owner(cd, ::iconv_close);
  std::string out;
  char* inPtr = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char buffer[256];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t r = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buffer, sizeof buffer - outLeft);
    // E2BIG only means the 256-byte buffer is full; its bytes are already in out, so the loop
    // simply continues.
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // A character the code page lacks, or a broken sequence: one "?" and on.
      out += '?';
      ++inPtr;
      --inLeft;
      // Skipping the continuation bytes gives one "?" per UTF-8 character, not one per byte. In
      // CP1251 such bytes are characters themselves.
      while (inLeft > 0 && (static_cast<unsigned char>(*inPtr) & 0xC0) == 0x80 &&
             std::string(from) == "UTF-8") {
        ++inPtr;
        --inLeft;
      }
    }
  }
  return out;
}

}  // namespace

std::string toCp1251(const std::string& utf8) { return convert(utf8, "CP1251", "UTF-8"); }
std::string fromCp1251(const std::string& cp1251) { return convert(cp1251, "UTF-8", "CP1251"); }

}  // namespace relaycfg
