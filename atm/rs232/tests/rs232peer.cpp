// rs232peer: a video device on a serial line for the demo. Opens a
// pseudo-terminal, writes the path of its line (the side the service opens)
// into a file, prints every frame the service sends, answers each poll and
// ends after the given number of seconds.
//   rs232peer PATH_FILE [SECONDS]

#include <cerrno>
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

// A whole decimal number, or -1.
int number(const char* text) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || v < 0 || v > 1000000) return -1;
  return static_cast<int>(v);
}

void print(const char* way, const std::string& frame) {
  std::printf("VIDEO %s %s (serial line)\n", way, shown(frame).c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const char* kUsage = "usage: rs232peer PATH_FILE [SECONDS]   (SECONDS: 1 to 86400, 10)\n";
  const std::string first = argc > 1 ? argv[1] : "";
  if (argc == 2 && (first == "--help" || first == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // An option is never taken for the path file.
  const int seconds = argc == 3 ? number(argv[2]) : 10;
  if (argc < 2 || argc > 3 || first.empty() || first[0] == '-' || seconds < 1 || seconds > 86400) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string pathFile = first;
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
