/*
 * Turns a positional text file into the settings of one line. The reader collects the file in
 * pieces, the parser drops comment lines and gives each remaining piece the next position, and
 * applySetting converts the text by that position. A file that cannot be opened or ends early
 * leaves defaults in place, and no step reports an error.
 */
#include "Rs232Settings.h"

#include <cstdlib>

#include "quelmar_os/qCOS_WIN32File.h"

namespace rs232 {

namespace {

constexpr std::uint32_t kBaudRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                        19200, 38400, 56000, 57600, 115200, 128000, 256000};

bool odd(int n) { return (n & 1) != 0; }
// A limit in ms; a negative number means none.
int limit(int n) { return n < 0 ? kNoLimit : n; }

}  // namespace

std::uint32_t validBaudRate(int number) {
  // Only an exact match counts: 19200 stays, while 19201, 0 and negative numbers give 9600.
  for (std::uint32_t rate : kBaudRates)
    if (number >= 0 && static_cast<std::uint32_t>(number) == rate) return rate;
  return 9600;
}

void applySetting(Rs232Settings& s, int position, const std::string& text) {
  if (text.empty()) return;
  // Text without a leading number gives 0, which is applied, unlike an empty text: "x" for the
  // byte size sets 0.
  const int n = std::atoi(text.c_str());
  // Keeps the low eight bits, so 273 becomes 17.
  const auto byte = static_cast<std::uint8_t>(n);
  switch (position) {
    case 0:
      s.debug = n;
      break;
    case 1:
      s.logPattern = text;
      break;
    case 2:
      s.port = text;
      break;
    case 3:
      s.baudRate = validBaudRate(n);
      break;
    case 4:
      s.byteSize = n;
      break;
    case 5:
      s.parity = n;
      break;
    case 6:
      s.stopBits = n;
      break;
    case 7:
      s.fParity = odd(n);
      break;
    case 8:
      s.fOutxCtsFlow = odd(n);
      break;
    case 9:
      s.fOutxDsrFlow = odd(n);
      break;
    case 10:
      // Two bits are kept, so 5 becomes 1.
      s.fDtrControl = n & 3;
      break;
    case 11:
      s.fRtsControl = n & 3;
      break;
    case 12:
      s.fDsrSensitivity = odd(n);
      break;
    case 13:
      s.fTXContinueOnXoff = odd(n);
      break;
    case 14:
      s.fOutX = odd(n);
      break;
    case 15:
      s.fInX = odd(n);
      break;
    case 16:
      s.fErrorChar = odd(n);
      break;
    case 17:
      s.fNull = odd(n);
      break;
    case 18:
      s.fAbortOnError = odd(n);
      break;
    case 19:
      s.xonLim = n;
      break;
    case 20:
      s.xoffLim = n;
      break;
    case 21:
      s.xonChar = byte;
      break;
    case 22:
      s.xoffChar = byte;
      break;
    case 23:
      s.errorChar = byte;
      break;
    case 24:
      s.eofChar = byte;
      break;
    case 25:
      s.evtChar = byte;
      break;
    case 26:
      // Every negative number becomes kNoLimit, while 0 stays a limit of 0 ms.
      s.writeTimeoutMs = limit(n);
      break;
    case 27:
      s.readTimeoutMs = limit(n);
      break;
    default:
      break;
  }
}

Rs232Settings parseSettings(const std::vector<LinePiece>& pieces) {
  Rs232Settings settings;
  int position = 0;
  bool lineStart = true;
  bool inComment = false;
  for (const LinePiece& piece : pieces) {
    // Tested only at the start of a line, so a '#' that happens to open a later piece does not
    // make a comment.
    if (lineStart) inComment = !piece.text.empty() && piece.text.front() == '#';
    lineStart = piece.lineEnds;
    // The rest of a long comment line is comment too, not settings.
    if (inComment) continue;
    // A line of 200 characters comes as pieces of 126 and 74 and so fills two positions, the first
    // cut to 120; positions from 28 on are counted but ignored.
    if (position < kPositions) applySetting(settings, position, piece.text.substr(0, kLineKept));
    ++position;
  }
  return settings;
}

Rs232Settings readSettingsFile(const std::string& windowsPath) {
  qCOS_WIN32File file;
  if (file.qCOS_File_OpenRead(windowsPath.c_str()) == 0) return {};
  std::vector<LinePiece> pieces;
  char buffer[kLinePiece + 1];
  for (;;) {
    std::uint32_t length = sizeof buffer;
    if (file.qCOS_File_Readln(buffer, length) == 0) break;
    pieces.push_back({std::string(buffer, length), file.qCOS_File_IsEOL() != 0});
  }
  return parseSettings(pieces);
}

std::string settingsPath(const std::string& parameter) {
  return "c:\\system\\" + parameter + ".ini";
}

std::string logName(const std::string& pattern, int number) {
  std::string out;
  bool numbered = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      // "a%d%%.log" with 1 gives "a1%.log"; a second "%d" and a lone '%' are copied as they stand.
      if (pattern[i + 1] == 'd' && !numbered) {
        out += std::to_string(number);
        numbered = true;
        ++i;
        continue;
      }
      if (pattern[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

}  // namespace rs232
