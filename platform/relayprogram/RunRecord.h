#pragma once
// What the relay program stand-ins record: one line per event, appended to
// <root>/records/<program>.log, so that tests and the demo can see how a
// program was started and what it was told. Thread: any.

#include <filesystem>
#include <string>
#include <vector>

namespace platform::relayprogram {

// <root>/records/<program>.log (the folder is created on demand).
std::filesystem::path recordFile(const std::string& program);

// Appends one line in a single write; false when the file cannot be written.
bool appendRecord(const std::string& program, const std::string& line);

// The lines recorded so far (none when the file is missing).
std::vector<std::string> readRecord(const std::string& program);

// Waits (on file change notices, not by sleeping) until the program has
// recorded that line; false when it has not within timeoutMs.
bool waitForRecord(const std::string& program, const std::string& line, int timeoutMs);

}  // namespace platform::relayprogram
