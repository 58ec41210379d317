// Stand-in of the outside viewers that open alarm pictures and clips (the
// picture viewer, the media player, the platform's player): records how it
// was started, one line "started" followed by each argument in brackets, in
// records/<program>.log under its own program name, and ends.
#include <filesystem>
#include <string>

#include "relayprogram/RunRecord.h"

int main(int argc, char** argv) {
  if (argc < 1) return 2;
  const std::string program = std::filesystem::path(argv[0]).filename().string();
  std::string line = "started";
  for (int i = 1; i < argc; ++i) line += std::string(" [") + argv[i] + "]";
  return platform::relayprogram::appendRecord(program, line) ? 0 : 1;
}
