#pragma once
// qCOS_DTFormat: a time value (seconds since 1970) and its texts in local
// time. Every formatter writes into (buffer, size), cut to size - 1
// characters, and answers the buffer; a time that cannot be converted gives
// the formatter's fall-back text. Owned by its user; one thread at a time.

#include <ctime>

class qCOS_DTFormat {
 public:
  // The current time.
  qCOS_DTFormat();
  explicit qCOS_DTFormat(long seconds);
  virtual ~qCOS_DTFormat();

  void qCOS_DTFormat_Attach(long seconds) { time_ = static_cast<std::time_t>(seconds); }

  // asctime's text without its line feed; "NO DATE".
  char* qCOS_DTFormat_DTAscii(char* buffer, int size) const;
  // "yyyy-mm-dd hh:mm:ss"; "0000-00-00 00:00:00".
  char* qCOS_DTFormat_DT(char* buffer, int size) const;
  // "yyyy-mm-dd"; "0000-00-00".
  char* qCOS_DTFormat_Date(char* buffer, int size) const;
  // "ddmmyy" (year - 2000); "000000".
  char* qCOS_DTFormat_DateDDMMYY(char* buffer, int size) const;
  // "yyyymmddhhmmss"; "00000000000000".
  char* qCOS_DTFormat_DateYYYYMMDDHHMMSS(char* buffer, int size) const;
  // "hh:mm:ss"; "00:00:00".
  char* qCOS_DTFormat_Time(char* buffer, int size) const;
  // "mmddhhmmss"; "000000000000".
  char* qCOS_DTFormat_DateMMDDHHMMSS(char* buffer, int size) const;
  // "yyyymm"; without a fall-back the buffer is left as it was.
  char* qCOS_DTFormat_YYYYMM(char* buffer, int size) const;

 private:
  std::time_t time_;
};
