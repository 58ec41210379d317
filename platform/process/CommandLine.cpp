#include "process/CommandLine.h"

#include <filesystem>
#include <system_error>

#include "machine/CaseFold.h"
#include "winpath/WinPath.h"

namespace platform::process {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The program name is a file name, so the runtime does no backslash escaping
// there: quotes only switch quoting on and off.
std::size_t splitProgramName(std::string_view s, std::size_t i, std::string& out) {
  bool quoted = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (isBlank(c) && !quoted) {
      break;
    } else {
      out += c;
    }
  }
  return i;
}

// One argument after the program name, from s[i] (not blank). Returns the
// index after it.
std::size_t splitArgument(std::string_view s, std::size_t i, std::string& out) {
  bool quoted = false;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\\') {
      std::size_t n = 0;
      while (i < s.size() && s[i] == '\\') {
        ++n;
        ++i;
      }
      if (i < s.size() && s[i] == '"') {
        out.append(n / 2, '\\');
        if (n % 2 == 1) {
          out += '"';
          ++i;
        }
        // An even count leaves the quote to the next round, as a delimiter.
      } else {
        out.append(n, '\\');
      }
    } else if (c == '"') {
      if (quoted && i + 1 < s.size() && s[i + 1] == '"') {
        out += '"';  // "" inside quotes: a literal quote, still quoted
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
    } else if (isBlank(c) && !quoted) {
      break;
    } else {
      out += c;
      ++i;
    }
  }
  return i;
}

bool endsWithExe(const std::string& s) {
  return s.size() > 4 && equalsNoCase(std::string_view(s).substr(s.size() - 4), ".exe");
}

bool looksLikeWindowsPath(const std::string& p) {
  const bool drive = p.size() >= 2 && p[1] == ':' &&
                     ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
  return drive || p.find('\\') != std::string::npos;
}

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view s) {
  std::vector<std::string> args;
  std::size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  if (i >= s.size()) return args;
  std::string program;
  i = splitProgramName(s, i, program);
  args.push_back(std::move(program));
  for (;;) {
    while (i < s.size() && isBlank(s[i])) ++i;
    if (i >= s.size()) break;
    std::string arg;
    i = splitArgument(s, i, arg);
    args.push_back(std::move(arg));
  }
  return args;
}

std::string nativeProgramPath(const std::string& windowsProgram) {
  if (!looksLikeWindowsPath(windowsProgram)) return windowsProgram;
  const std::filesystem::path native = winpath::toNative(windowsProgram);
  std::error_code ec;
  if (!std::filesystem::exists(native, ec) && endsWithExe(windowsProgram)) {
    // Our programs have no ".exe"; map the shorter name so its case resolves too.
    const std::filesystem::path bare =
        winpath::toNative(windowsProgram.substr(0, windowsProgram.size() - 4));
    if (std::filesystem::exists(bare, ec)) return bare.string();
  }
  return native.string();
}

SpawnResult startCommandLine(std::string_view windowsCommandLine, const SpawnOptions& options) {
  std::vector<std::string> argv = splitCommandLine(windowsCommandLine);
  if (argv.empty()) {
    SpawnResult r;
    r.error = "empty command line";
    return r;
  }
  SpawnResult r;
  std::string program;
  if (!findProgram(nativeProgramPath(argv[0]), true, program, &r.error)) return r;
  argv[0] = program;
  return spawn(argv, options);
}

SpawnResult shellOpen(const std::string& windowsProgram, std::string_view parameters,
                      const SpawnOptions& options) {
  SpawnResult r;
  if (windowsProgram.empty()) {
    r.error = "no program";
    return r;
  }
  std::string program;
  if (!findProgram(nativeProgramPath(windowsProgram), true, program, &r.error)) return r;
  // A placeholder program name, so that every parameter is split as an
  // argument rather than as a program name.
  std::vector<std::string> argv = splitCommandLine("x " + std::string(parameters));
  argv[0] = program;
  return spawn(argv, options);
}

}  // namespace platform::process
