// videohost: the stand-in video platform on the command line. Runs a
// scenario file ("-" for standard input) that loads module files, sets up
// the world and drives the module objects; prints what the modules send.
// Exit code 0 when every line ran, 1 otherwise, 2 for bad arguments.

#include "videohost/VideoHost.h"

#include <fstream>
#include <iostream>

#include "videohost/Scenario.h"

namespace {

const char kUsage[] =
    "usage: videohost <scenario file | ->\n"
    "  Loads the Veltrane modules a scenario names and drives their objects,\n"
    "  one command a line (\"-\" reads the scenario from standard input), e.g.\n"
    "    load <module>.mdl\n"
    "    create <TYPE> 5 \"Object five\" parent_id=HOST1\n"
    "    describe\n"
    "  Prints what the modules send. The commands are listed in\n"
    "  platform/videohost/Scenario.h.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::string arg = argc == 2 ? argv[1] : "";
  if (arg == "--help" || arg == "-h") {
    std::cout << kUsage;
    return 0;
  }
  if (argc != 2 || arg.empty() || (arg[0] == '-' && arg != "-")) {
    std::cerr << "videohost: " << (argc == 1 ? "no scenario given" : "bad arguments") << "\n"
              << kUsage;
    return 2;
  }
  const bool fromStdin = arg == "-";
  std::ifstream file;
  if (!fromStdin) {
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
    const bool ok = scenario.run(fromStdin ? std::cin : file, &error);
    if (!ok) std::cerr << "videohost: " << error << "\n";
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "videohost: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "videohost: a module raised an exception\n";
  }
  return 1;
}
