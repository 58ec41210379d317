// sealtool: stores the console's connection string the way the console
// does, enciphered with sealkit in HKLM MONCONNECT, for scripts and the
// demo. The string itself is never printed.
//   sealtool store-connection "<ADO connection string>"
#include <cstdio>
#include <cstring>
#include <string>

#include "registry/RegKey.h"
#include "sealkit/Sealkit.h"

namespace reg = platform::registry;

namespace {

const char kUsage[] =
    "usage: sealtool store-connection \"<ADO connection string>\"\n"
    "  Enciphers the console's connection string and stores it in the stand-in\n"
    "  registry (HKLM\\Software\\ZelSoft\\MonitorTrelm, MONCONNECT), where the\n"
    "  console reads it at start-up. The registry lives under $STANDIN_ROOT\n"
    "  (~/.standin-root).\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 3 || std::strcmp(argv[1], "store-connection") != 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string error;
  auto sealed = platform::sealkit::encrypts(argv[2], &error);
  if (!sealed) {
    std::fprintf(stderr, "sealtool: %s\n", error.c_str());
    return 1;
  }
  reg::RegKey key;
  if (key.create(reg::Hive::LocalMachine, "Software\\ZelSoft\\MonitorTrelm") !=
          reg::kErrorSuccess ||
      key.setString("MONCONNECT", *sealed) != reg::kErrorSuccess) {
    std::fprintf(stderr, "sealtool: %s\n", key.lastErrorText().c_str());
    return 1;
  }
  return 0;
}
