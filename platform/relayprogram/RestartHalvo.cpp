// RestartHalvo stand-in: records the argument it was started with
// ("started 3") and ends. The real helper brings the relay program up again.
//   RestartHalvo [N]   (N: what made the restart, a whole number)
#include <iostream>
#include <string>

#include "relayprogram/RunRecord.h"

int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: RestartHalvo [N]   (N: a whole number)\n";
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::cout << kUsage;
    return 0;
  }
  const std::string argument = argc == 2 ? argv[1] : "";
  if (argc > 2 || (argc == 2 && (argument.empty() ||
                                 argument.find_first_not_of("0123456789") != std::string::npos))) {
    std::cerr << kUsage;
    return 2;
  }
  std::string line = "started";
  if (argc == 2) line += " " + argument;
  return platform::relayprogram::appendRecord("RestartHalvo", line) ? 0 : 1;
}
