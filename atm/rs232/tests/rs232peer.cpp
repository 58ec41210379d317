// rs232peer: a video device on a serial line for the demo. Opens a
// pseudo-terminal, writes the path of its line (the side the service opens)
// into a file, prints every frame the service sends, answers each poll and
// ends after the given number of seconds.
//   rs232peer PATH_FILE [SECONDS]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Pty.h"

namespace {

std::string shown(const std::string& frame) {
  std::string out;
  for (unsigned char c : frame) {
    if (c == 0x01)
      out += "<SOH>";
    else if (c == 0x04)
      out += "<EOT>";
    else if (c == 0x1C)
      out += "<FS>";
    else if (c < 0x20 || c > 0x7E) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else
      out += static_cast<char>(c);
  }
  return out;
}

void print(const char* way, const std::string& frame) {
  std::printf("VIDEO %s %s (serial line)\n", way, shown(frame).c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) == "--help") {
    std::fprintf(stderr, "usage: rs232peer PATH_FILE [SECONDS]\n");
    return 2;
  }
  const std::string pathFile = argv[1];
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  Pty pty;
  if (!pty.ok()) {
    std::fprintf(stderr, "rs232peer: no pseudo-terminal\n");
    return 1;
  }
  // Written whole, then renamed, so that a reader never sees half a path.
  const std::string partial = pathFile + ".part";
  std::ofstream(partial) << pty.slavePath() << "\n";
  if (std::rename(partial.c_str(), pathFile.c_str()) != 0) {
    std::fprintf(stderr, "rs232peer: cannot write %s\n", pathFile.c_str());
    return 1;
  }
  std::printf("video device on %s\n", pty.slavePath().c_str());
  std::fflush(stdout);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::string frame;
  std::string rest;
  while (std::chrono::steady_clock::now() < end) {
    if (!pty.readUntil('\x04', frame, rest, 100)) {
      // Nothing whole yet: keep what came for the next round.
      rest = frame + rest;
      continue;
    }
    const std::size_t soh = frame.find('\x01');
    if (soh == std::string::npos) continue;
    frame = frame.substr(soh);
    print("<-", frame);
    if (frame ==
        "\x01"
        "15\x04") {
      const std::string answer =
          "\x01"
          "23\x1c"
          "CAMERAS OK\x04";
      if (!pty.write(answer)) break;
      print("->", answer);
    }
  }
  return 0;
}
