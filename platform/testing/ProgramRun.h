#pragma once
// Test helper: a program run to its end, with what it printed. Needs
// platform_process. Thread: the test's.

#include <cstdint>
#include <string>
#include <vector>

#include "process/Pipe.h"
#include "process/Process.h"

namespace platform::testing {

struct ProgramRun {
  int exitCode = -1;               // -1 when it could not be started or did not end
  std::vector<std::string> lines;        // on stdout
  std::vector<std::string> errorLines;   // on stderr
  std::string firstError;                // the first line on stderr
  std::string firstLine() const { return lines.empty() ? std::string() : lines.front(); }
};

// Waits for the end before reading, so the program's output must fit in
// the pipes. stdinFd -1 leaves the test's own input.
inline ProgramRun runToEnd(const std::vector<std::string>& argv, int stdinFd = -1) {
  constexpr std::uint32_t kPatienceMs = 10000;
  process::Pipe out;
  process::Pipe err;
  process::SpawnOptions options;
  options.stdinFd = stdinFd;
  options.stdoutFd = out.writeFd();
  options.stderrFd = err.writeFd();
  options.wait = true;
  options.waitTimeoutMs = kPatienceMs;
  const process::SpawnResult r = process::spawn(argv, options);
  out.closeWrite();
  err.closeWrite();
  ProgramRun run;
  if (!r.ok) return run;
  for (std::string line; err.readLine(line, kPatienceMs);) run.errorLines.push_back(line);
  if (!run.errorLines.empty()) run.firstError = run.errorLines.front();
  run.exitCode = r.exit.exitCode;
  for (std::string line; out.readLine(line, kPatienceMs);) run.lines.push_back(line);
  return run;
}

}  // namespace platform::testing
