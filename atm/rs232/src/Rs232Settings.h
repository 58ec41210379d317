#pragma once
// The positional settings file of one serial link ("c:\system\<name>.ini"):
// 28 lines, one setting each, with '#' comment lines skipped and empty lines
// keeping their position's default. Plain value and free functions.
// Thread: any.

#include <cstdint>
#include <string>
#include <vector>

namespace rs232 {

inline constexpr int kPositions = 28;
inline constexpr int kLinePiece = 126;  // a longer line comes in pieces
inline constexpr int kLineKept = 120;   // what a setting keeps of its line
inline constexpr int kNoLimit = -1;     // a time-out without limit

// The port settings, named after the Windows DCB fields they were.
struct Rs232Settings {
  int debug = 0;
  std::string logPattern;  // one "%d": 1 for the receive log, 2 for the send log
  std::string port = "COM1";
  std::uint32_t baudRate = 9600;
  int byteSize = 8;
  int parity = 0;
  int stopBits = 0;
  bool fParity = true;
  bool fOutxCtsFlow = false;
  bool fOutxDsrFlow = false;
  int fDtrControl = 0;
  int fRtsControl = 0;
  bool fDsrSensitivity = false;
  bool fTXContinueOnXoff = false;
  bool fOutX = false;
  bool fInX = false;
  bool fErrorChar = false;
  bool fNull = false;
  bool fAbortOnError = false;
  int xonLim = 0;
  int xoffLim = 0;
  std::uint8_t xonChar = 0;
  std::uint8_t xoffChar = 0;
  std::uint8_t errorChar = 0;
  std::uint8_t eofChar = 0;
  std::uint8_t evtChar = 0;
  int writeTimeoutMs = 10000;    // kNoLimit: none
  int readTimeoutMs = kNoLimit;  // kNoLimit: none
};

// One piece of a line as the file reader gives it: at most kLinePiece
// characters, without its line end; `lineEnds` is false when the line goes
// on in the next piece.
struct LinePiece {
  std::string text;
  bool lineEnds = true;
};

// The settings the pieces give, in file order, over the defaults. A line
// that begins with '#' takes no position, however long it is; every other
// piece takes the next one.
Rs232Settings parseSettings(const std::vector<LinePiece>& pieces);

// Applies one position's text (already cut to kLineKept); an empty text
// keeps the default.
void applySetting(Rs232Settings& settings, int position, const std::string& text);

// Reads the file (a Windows path on the stand-in machine); a missing file
// gives the defaults.
Rs232Settings readSettingsFile(const std::string& windowsPath);

// The settings file of a parameter text: "c:\system\" + parameter + ".ini".
std::string settingsPath(const std::string& parameter);

// The log file name for a pattern: the first "%d" becomes the number and
// "%%" a '%'; nothing else of the text is interpreted. Empty for an empty
// pattern.
std::string logName(const std::string& pattern, int number);

// Baud rates a port takes; any other gives 9600.
std::uint32_t validBaudRate(int number);

}  // namespace rs232
