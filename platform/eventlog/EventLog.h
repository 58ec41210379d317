#pragma once
// The Windows event log on the stand-in machine (RegisterEventSource and
// ReportEvent). Each entry becomes one line appended to <root>/eventlog/
// <source>.log and a message to syslog. Appends from several processes and
// threads never interleave: each line goes out under an exclusive flock in a
// single O_APPEND write. No exceptions cross this interface. Thread: any.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace platform::eventlog {

// Event types, with the values of the Windows constants.
inline constexpr std::uint16_t EVENTLOG_SUCCESS = 0x0000;
inline constexpr std::uint16_t EVENTLOG_ERROR_TYPE = 0x0001;
inline constexpr std::uint16_t EVENTLOG_WARNING_TYPE = 0x0002;
inline constexpr std::uint16_t EVENTLOG_INFORMATION_TYPE = 0x0004;
inline constexpr std::uint16_t EVENTLOG_AUDIT_SUCCESS = 0x0008;
inline constexpr std::uint16_t EVENTLOG_AUDIT_FAILURE = 0x0010;

// Bounds that keep one entry a sane line: longer strings are cut at a UTF-8
// character boundary and end in "…", extra strings and data bytes are dropped.
inline constexpr std::size_t kMaxStringBytes = 4096;
inline constexpr std::size_t kMaxStrings = 32;
inline constexpr std::size_t kMaxDataBytes = 4096;
inline constexpr std::size_t kMaxSourceBytes = 200;

// One event as written and as read back.
struct Entry {
  std::string timeStamp;  // local time "yyyy-mm-dd hh:mm:ss.mmm"; set when written
  std::string source;
  std::uint16_t type = EVENTLOG_INFORMATION_TYPE;
  std::uint16_t category = 0;
  std::uint32_t eventId = 0;
  long processId = 0;  // set when written
  std::vector<std::string> strings;
  std::vector<std::uint8_t> data;
};

struct Result {
  bool ok = false;
  std::string error;
  explicit operator bool() const { return ok; }
};

// A source name makes a file name: refused when empty, longer than
// kMaxSourceBytes, ".", holding '/', '\\', ".." or a control character.
bool isValidSourceName(const std::string& source, std::string* why = nullptr);

// <root>/eventlog, created on demand.
std::filesystem::path logFolder();

// The log file of a valid source: an existing file whose name matches without
// regard to case (as Windows matches source names), else <folder>/<source>.log.
std::filesystem::path logFilePath(const std::string& source);

// ReportEvent: appends one entry for `source` and sends it to syslog.
Result reportEvent(const std::string& source, std::uint16_t type, std::uint16_t category,
                   std::uint32_t eventId, const std::vector<std::string>& strings = {},
                   std::span<const std::uint8_t> data = {});

// A registered event source (the handle of RegisterEventSource): the name is
// checked once. Owned by whoever registered it; copyable, it holds no
// descriptor (each report opens, locks, appends and closes). Thread: any.
class EventSource {
 public:
  explicit EventSource(std::string source);

  bool valid() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& name() const { return source_; }

  Result report(std::uint16_t type, std::uint16_t category, std::uint32_t eventId,
                const std::vector<std::string>& strings = {},
                std::span<const std::uint8_t> data = {}) const;

 private:
  std::string source_;
  std::string error_;
};

}  // namespace platform::eventlog
