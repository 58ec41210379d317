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
  std::ifstream file;
  if (argc == 2) {
    file.open(argv[1]);
    if (!file) {
      std::cerr << "videohost: cannot read " << argv[1] << "\n";
      return 1;
    }
  }
  try {
    platform::videohost::VideoHost host;
    platform::videohost::Scenario scenario(host, std::cout);
    std::string error;
    const bool ok = scenario.run(argc == 2 ? file : std::cin, &error);
    if (!ok) std::cerr << "videohost: " << error << "\n";
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "videohost: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "videohost: a module raised an exception\n";
  }
  return 1;
}
