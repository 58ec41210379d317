/*
 * Turns one event into a line of text and delivers it twice, to syslog and to the log file of its
 * source. reportEvent checks the source name, fills in time and process id, formats the line,
 * sends the syslog message and then appends to the file. Its result speaks only for the name check
 * and the file. EventSource keeps a name with the outcome of its check and passes reports on to
 * reportEvent.
 */
#include "eventlog/EventLog.h"

#include <sys/time.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <system_error>

#include "eventlog/EventLogReader.h"
#include "eventlog/LogFile.h"
#include "machine/CaseFold.h"
#include "machine/Machine.h"

namespace platform::eventlog {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxSyslogBytes = 1024;

std::string localTimeStamp() {
  timeval tv{};
  ::gettimeofday(&tv, nullptr);
  tm local{};
  ::localtime_r(&tv.tv_sec, &local);
  char buf[40];
  std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  // strftime returns the 19 characters of "2024-01-02 03:04:05", and the milliseconds are written
  // from there on: 678901 microseconds give ".678".
  std::snprintf(buf + n, sizeof buf - n, ".%03d", static_cast<int>(tv.tv_usec / 1000));
  return buf;
}

int syslogPriority(std::uint16_t type) {
  switch (type) {
    case EVENTLOG_ERROR_TYPE:
      return LOG_ERR;
    case EVENTLOG_WARNING_TYPE:
    case EVENTLOG_AUDIT_FAILURE:
      return LOG_WARNING;
    case EVENTLOG_AUDIT_SUCCESS:
      return LOG_NOTICE;
    default:
      return LOG_INFO;
  }
}

// syslog() without openlog(): the program's ident and options stay its own.
void sendToSyslog(const Entry& e) {
  std::string msg = e.source + "[" + std::to_string(e.processId) + "]: event " +
                    std::to_string(e.eventId) + " category " + std::to_string(e.category);
  for (const std::string& s : e.strings) {
    msg += " | ";
    msg += escapeField(s);
    // Text past the limit is cut below, so further strings need not be escaped.
    if (msg.size() > kMaxSyslogBytes) break;
  }
  if (msg.size() > kMaxSyslogBytes) msg.resize(kMaxSyslogBytes);
  ::syslog(LOG_USER | syslogPriority(e.type), "%s", msg.c_str());
}

}  // namespace

bool isValidSourceName(const std::string& source, std::string* why) {
  auto refuse = [&](const char* reason) {
    if (why) *why = "event source \"" + escapeField(source) + "\" refused: " + reason;
    return false;
  };
  if (source.empty()) return refuse("empty name");
  if (source.size() > kMaxSourceBytes) return refuse("name too long");
  if (source == ".") return refuse("not a file name");
  // Applies anywhere in the name, so "x..y" is refused as well as "..", while the single dot in
  // "a.b" is allowed.
  if (source.find("..") != std::string::npos) return refuse("holds \"..\"");
  for (char c : source) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\') return refuse("holds a path separator");
    // Only ASCII control bytes are refused; bytes from 0x80 up pass, so UTF-8 names are accepted.
    if (u < 0x20 || u == 0x7F) return refuse("holds a control character");
  }
  return true;
}

fs::path logFolder() { return machineFolder("eventlog"); }

fs::path logFilePath(const std::string& source) {
  const fs::path folder = logFolder();
  const std::string name = source + ".log";
  std::error_code ec;
  // The exact spelling wins over other spellings. The folder is scanned only when it is absent,
  // and if the scan fails or finds no match, the path with the given spelling is returned.
  if (fs::exists(folder / name, ec)) return folder / name;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string have = it->path().filename().string();
    if (equalsNoCase(have, name)) return it->path();
  }
  return folder / name;
}

Result reportEvent(const std::string& source, std::uint16_t type, std::uint16_t category,
                   std::uint32_t eventId, const std::vector<std::string>& strings,
                   std::span<const std::uint8_t> data) {
  Result r;
  if (!isValidSourceName(source, &r.error)) return r;
  Entry e;
  e.timeStamp = localTimeStamp();
  e.source = source;
  e.type = type;
  e.category = category;
  e.eventId = eventId;
  e.processId = static_cast<long>(::getpid());
  e.strings = strings;
  e.data.assign(data.begin(), data.end());
  // formatLine leaves the newline off; appendLine needs it in the same buffer so that text and
  // newline go out under one lock.
  const std::string line = formatLine(e) + '\n';
  // Sent before the file is touched, so the message reaches syslog even when the append fails.
  sendToSyslog(e);
  r.ok = detail::appendLine(logFilePath(source), line, r.error);
  return r;
}

EventSource::EventSource(std::string source) : source_(std::move(source)) {
  // Leaves error_ empty for a good name, which is what valid() tests.
  isValidSourceName(source_, &error_);
}

Result EventSource::report(std::uint16_t type, std::uint16_t category, std::uint32_t eventId,
                           const std::vector<std::string>& strings,
                           std::span<const std::uint8_t> data) const {
  if (!valid()) return Result{false, error_};
  return reportEvent(source_, type, category, eventId, strings, data);
}

}  // namespace platform::eventlog
