// The loadable form of the prefstore.dll stand-in (prefstore.so), for modules
// that find the platform's settings library in its folder and ask it for the
// culture folder.
#include <cstdio>
#include <string>

#include "prefstore/Prefstore.h"

// Writes the culture folder (cut to fit, always terminated) into the buffer;
// the module folder is only logged by the platform's library and not needed
// here. 1 when the whole folder fitted, else 0.
extern "C" __attribute__((visibility("default"))) int GetCultureDirectoryA(char* buffer, int size,
                                                                           const char*) {
  if (buffer == nullptr || size <= 0) return 0;
  const std::string folder = platform::prefstore::GetCultureDirectoryA();
  std::snprintf(buffer, static_cast<std::size_t>(size), "%s", folder.c_str());
  return folder.size() < static_cast<std::size_t>(size) ? 1 : 0;
}
