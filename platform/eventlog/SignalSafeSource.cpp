/*
 * Writes one error entry to a source's log from a fixed buffer on the stack. prepare() has to
 * succeed first: it stores the file's path and the offset from UTC in the object, so that no name
 * check, folder scan or time zone lookup is left for later. reportError() then works out the date
 * by integer arithmetic, builds the line and appends it under an exclusive flock. Without a stored
 * path it returns false at once.
 */
#include "eventlog/SignalSafeSource.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "eventlog/EventLog.h"

namespace platform::eventlog {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// A fixed buffer that text is appended to; what does not fit is dropped.
class Line {
 public:
  void add(char c) {
    if (size_ + 1 < sizeof text_) text_[size_++] = c;
  }
  void add(const char* s) {
    while (*s != '\0') add(*s++);
  }
  void number(unsigned long long n, int width = 0) {
    char digits[24];
    int count = 0;
    // Digits come out lowest first and are added in reverse below. The loop runs at least once so
    // that 0 gives "0"; with width 2, 7 gives "07".
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    for (int i = count; i < width; ++i) add('0');
    while (count > 0) add(digits[--count]);
  }
  // As escapeField writes a string.
  void escaped(const char* s, std::size_t maxBytes) {
    for (std::size_t i = 0; s[i] != '\0' && i < maxBytes; ++i) {
      const auto u = static_cast<unsigned char>(s[i]);
      switch (s[i]) {
        case '\\':
          add("\\\\");
          break;
        case '\t':
          add("\\t");
          break;
        case '\n':
          add("\\n");
          break;
        case '\r':
          add("\\r");
          break;
        default:
          if (u < 0x20 || u == 0x7F) {
            add("\\x");
            add(kHex[u >> 4]);
            add(kHex[u & 0xF]);
          } else {
            add(s[i]);
          }
      }
    }
  }
  const char* data() const { return text_; }
  std::size_t size() const { return size_; }

 private:
  char text_[8192];
  std::size_t size_ = 0;
};

// Days since 1970-01-01 to a date (the proleptic Gregorian calendar).
void civilFromDays(long long z, int& y, int& m, int& d) {
  // Moves the zero day from 1970-01-01 to 0000-03-01. Counting years from March puts the leap day
  // at the end of a year. Day 0 becomes 719468: era 4, year 369 of the era, day 306 of that year,
  // which comes out as 1970-01-01.
  z += 719468;
  // Division truncates toward zero, so negative days are shifted first to round down to the
  // earlier era of 146097 days.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month 0 is March; five months from March span 153 days. Months 10 and 11 are January and
  // February, which belong to the next calendar year, hence the 1 added to y.
  const long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

}  // namespace

bool SignalSafeSource::prepare(const std::string& source) {
  // Cleared first, so a failed call also drops the path of an earlier one and valid() turns false.
  path_[0] = '\0';
  if (!isValidSourceName(source)) return false;
  const std::string path = logFilePath(source).string();
  // The path needs one more byte for its terminating zero, so at most 4095 bytes fit.
  if (path.size() >= kPathSize) return false;
  std::memcpy(path_, path.c_str(), path.size() + 1);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The offset stays fixed from here on; a later change to or from daylight saving time shows only
  // after another prepare().
  if (localtime_r(&now, &local) != nullptr) utcOffset_ = local.tm_gmtoff;
  return true;
}

CivilTime SignalSafeSource::localNow() const noexcept {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const long long seconds = static_cast<long long>(ts.tv_sec) + utcOffset_;
  long long days = seconds / 86400;
  long long rest = seconds % 86400;
  // One second before the epoch gives day 0 and rest -1; this makes it day -1 and 86399, that is
  // 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  CivilTime t;
  civilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  t.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  return t;
}

bool SignalSafeSource::reportError(const char* text, std::size_t maxBytes) const noexcept {
  if (!valid()) return false;
  const CivilTime t = localNow();
  Line line;
  line.number(static_cast<unsigned long long>(t.year), 4);
  line.add('-');
  line.number(static_cast<unsigned long long>(t.month), 2);
  line.add('-');
  line.number(static_cast<unsigned long long>(t.day), 2);
  line.add(' ');
  line.number(static_cast<unsigned long long>(t.hour), 2);
  line.add(':');
  line.number(static_cast<unsigned long long>(t.minute), 2);
  line.add(':');
  line.number(static_cast<unsigned long long>(t.second), 2);
  line.add('.');
  line.number(static_cast<unsigned long long>(t.millisecond), 3);
  // Type, category and event id, in the field order of formatLine, so that parseLine can read the
  // line. The 1 after the process id is the string count.
  line.add("\tERROR\t0\t0\t");
  line.number(static_cast<unsigned long long>(getpid()));
  line.add("\t1\t");
  line.escaped(text != nullptr ? text : "", maxBytes);
  // The tab opens the data field, which stays empty.
  line.add("\t\n");
  int fd;
  do {
    fd = ::open(path_, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  bool ok = true;
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fd);
  return ok;
}

}  // namespace platform::eventlog
