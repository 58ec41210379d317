// The document viewer stand-in (the program a document is opened with):
// records "opened <file>" and ends. --help alone prints the usage; no
// argument is refused.
#include <iostream>
#include <string>

#include "relayprogram/RunRecord.h"

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << "usage: docviewer [FILE...]   (recorded as opened)\n";
    return 0;
  }
  std::string line = "opened";
  for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
  return platform::relayprogram::appendRecord("docviewer", line) ? 0 : 1;
}
