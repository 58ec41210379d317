// RestartHalvo stand-in: records the arguments it was started with
// ("started 3") and ends. The real helper brings the relay program up again.
#include <string>

#include "relayprogram/RunRecord.h"

int main(int argc, char** argv) {
  std::string line = "started";
  for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
  return platform::relayprogram::appendRecord("RestartHalvo", line) ? 0 : 1;
}
