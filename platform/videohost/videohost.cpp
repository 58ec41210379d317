// videohost: the stand-in video platform on the command line. Runs a
// scenario file (or standard input) that loads module files, sets up the
// world and drives the module objects; prints what the modules send.
// Exit code 0 when every line ran, 1 otherwise.

#include "videohost/VideoHost.h"

#include <fstream>
#include <iostream>

#include "videohost/Scenario.h"

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && std::string(argv[1]) == "--help")) {
    std::cerr << "usage: videohost [scenario file]\n";
    return 1;
  }
  platform::videohost::VideoHost host;
  platform::videohost::Scenario scenario(host, std::cout);
  std::string error;
  bool ok = false;
  if (argc == 2) {
    std::ifstream in(argv[1]);
    if (!in) {
      std::cerr << "videohost: cannot read " << argv[1] << "\n";
      return 1;
    }
    ok = scenario.run(in, &error);
  } else {
    ok = scenario.run(std::cin, &error);
  }
  if (!ok) std::cerr << "videohost: " << error << "\n";
  return ok ? 0 : 1;
}
