// The document viewer stand-in (the program a document is opened with):
// records "opened <file>" and ends.
#include <string>

#include "relayprogram/RunRecord.h"

int main(int argc, char** argv) {
  std::string line = "opened";
  for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
  return platform::relayprogram::appendRecord("docviewer", line) ? 0 : 1;
}
