/*
 * Turns a stored time into fixed text layouts in the process's local time zone. Most formatters
 * hand formatLocal a fall-back text and a lambda that prints the broken-down time into a local
 * array; the result is then copied, cut to the caller's size. The object holds nothing but the
 * time, so formatting leaves it unchanged.
 */
#include "quelmar_data/qCOS_DTFormat.h"

#include <cstdio>
#include <cstring>

#include "quelmar_data/qCDATA_Text.h"

namespace {

// Formats the local time of `time` with `format` and the fields picked by
// `fields`, or copies `fallback` when the time cannot be converted.
template <class Fields>
char* formatLocal(std::time_t time, char* buffer, int size, const char* fallback, Fields fields) {
  // A null buffer is answered as null before any conversion.
  if (buffer == nullptr) return buffer;
  try {
    std::tm local{};
    // The lambdas print here first, so their output is bounded whatever size the caller gives, and
    // qCDATA_Copy does the cutting.
    char text[128];
    // The _r form fills the caller's struct instead of the static one that localtime shares.
    if (localtime_r(&time, &local) == nullptr)
      qCDATA_Copy(fallback, buffer, size);
    else if (fields(local, text, sizeof text))
      qCDATA_Copy(text, buffer, size);
  } catch (...) {
    // The buffer stays as it was.
  }
  return buffer;
}

// Both tables follow struct tm, where Sunday and January are 0.
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

// The time is taken once, here; the object does not advance with the clock.
qCOS_DTFormat::qCOS_DTFormat() : time_(std::time(nullptr)) {}

qCOS_DTFormat::qCOS_DTFormat(long seconds) : time_(static_cast<std::time_t>(seconds)) {}

qCOS_DTFormat::~qCOS_DTFormat() = default;

char* qCOS_DTFormat::qCOS_DTFormat_DTAscii(char* buffer, int size) const {
  // In UTC, 1000 seconds give "Thu Jan  1 00:16:40 1970". The day of the month is padded with a
  // blank, the clock fields with zeros.
  formatLocal(time_, buffer, size, "NO DATE", [](const std::tm& t, char* out, std::size_t n) {
    // asctime's layout, bounded (asctime itself overflows past the year 9999).
    std::snprintf(out, n, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[t.tm_wday % 7],
                  kMonths[t.tm_mon % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                  1900 + t.tm_year);
    return true;
  });
  if (buffer != nullptr && size > 0) {
    // The fall-back text has no line feed, and a small size may have cut it off, so finding none
    // is normal.
    if (char* lf = static_cast<char*>(std::memchr(buffer, '\n', static_cast<std::size_t>(size))))
      *lf = '\0';
  }
  return buffer;
}

char* qCOS_DTFormat::qCOS_DTFormat_DT(char* buffer, int size) const {
  return formatLocal(time_, buffer, size, "0000-00-00 00:00:00",
                     [](const std::tm& t, char* out, std::size_t n) {
                       // struct tm counts years from 1900 and months from 0, hence 1900 + and + 1.
                       // In UTC, 1000 seconds give "1970-01-01 00:16:40".
                       std::snprintf(out, n, "%4d-%02d-%02d %02d:%02d:%02d", 1900 + t.tm_year,
                                     t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
                       return true;
                     });
}

char* qCOS_DTFormat::qCOS_DTFormat_Date(char* buffer, int size) const {
  return formatLocal(
      time_, buffer, size, "0000-00-00", [](const std::tm& t, char* out, std::size_t n) {
        // Ten characters for a four-digit year, so a size of 11 holds the whole date.
        std::snprintf(out, n, "%4d-%02d-%02d", 1900 + t.tm_year, t.tm_mon + 1, t.tm_mday);
        return true;
      });
}

char* qCOS_DTFormat::qCOS_DTFormat_DateDDMMYY(char* buffer, int size) const {
  return formatLocal(time_, buffer, size, "000000", [](const std::tm& t, char* out, std::size_t n) {
    // For 2 January 2024 the year field is 1900 + 124 - 2000 = 24 and the text "020124".
    std::snprintf(out, n, "%02d%02d%02d", t.tm_mday, t.tm_mon + 1, 1900 + t.tm_year - 2000);
    return true;
  });
}

char* qCOS_DTFormat::qCOS_DTFormat_DateYYYYMMDDHHMMSS(char* buffer, int size) const {
  return formatLocal(time_, buffer, size, "00000000000000",
                     [](const std::tm& t, char* out, std::size_t n) {
                       // Fields run from year to second at fixed widths, so for four-digit years
                       // the order of the texts is the order of the local times. A size of 15 is
                       // needed for the full text.
                       std::snprintf(out, n, "%4d%02d%02d%02d%02d%02d", 1900 + t.tm_year,
                                     t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
                       return true;
                     });
}

char* qCOS_DTFormat::qCOS_DTFormat_Time(char* buffer, int size) const {
  return formatLocal(time_, buffer, size, "00:00:00",
                     [](const std::tm& t, char* out, std::size_t n) {
                       // Eight characters; with a size of 6 only "hh:mm" is left.
                       std::snprintf(out, n, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
                       return true;
                     });
}

char* qCOS_DTFormat::qCOS_DTFormat_DateMMDDHHMMSS(char* buffer, int size) const {
  return formatLocal(time_, buffer, size, "000000000000",
                     [](const std::tm& t, char* out, std::size_t n) {
                       // The text has 10 characters and the fall-back 12, so a size of 13 holds
                       // either uncut.
                       std::snprintf(out, n, "%02d%02d%02d%02d%02d", t.tm_mon + 1, t.tm_mday,
                                     t.tm_hour, t.tm_min, t.tm_sec);
                       return true;
                     });
}

// Does its own conversion instead of using formatLocal, which would write a fall-back text on
// failure.
char* qCOS_DTFormat::qCOS_DTFormat_YYYYMM(char* buffer, int size) const {
  if (buffer == nullptr) return buffer;
  std::tm local{};
  if (localtime_r(&time_, &local) == nullptr) return buffer;
  char text[32];
  // January 2024 gives 1900 + 124 and 0 + 1, so "202401".
  std::snprintf(text, sizeof text, "%4d%02d", 1900 + local.tm_year, local.tm_mon + 1);
  // Bounded like the other formatters rather than seven bytes written blindly.
  qCDATA_Copy(text, buffer, size);
  return buffer;
}
