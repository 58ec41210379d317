/*
 * Turns raw inotify events into a chain of Windows-style change records, written into a buffer the
 * caller supplies. Bytes passed to add are split into events, event filters them and picks an
 * action, and record appends the name in UTF-16. A move-from is held back, even across add calls,
 * until its partner or another reported event arrives, so finish has to follow the last add. Once
 * the overflow flag is set, no further record is written.
 */
#include "ChangeRecords.h"

#include <sys/inotify.h>

#include <cstring>

#include "quelmar_os/CFileCheck.h"

namespace {

constexpr std::uint32_t kHeaderSize = offsetof(FileNotifyInformation, fileName);
constexpr char32_t kReplacement = 0xFFFD;

// One code point from UTF-8 at s[i]; a byte that starts no valid sequence
// stands for itself as U+FFFD, so every name still gets a record.
char32_t decode(const std::string& s, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  int length = 1;
  char32_t cp = lead;
  if (lead >= 0xF0 && lead < 0xF8) {
    length = 4;
    cp = lead & 0x07;
  } else if (lead >= 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0x80) {
    ++i;
    return kReplacement;
  }
  if (length == 1 || i + length > s.size()) {
    ++i;
    return length == 1 ? cp : kReplacement;
  }
  for (int k = 1; k < length; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      // Only the lead byte is consumed, so a good character after it survives: C3 41 gives U+FFFD,
      // then "A".
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  // Indexed by sequence length: the smallest code point that needs that many bytes. C0 AF would
  // give 0x2F, below 0x80, and is refused as overlong; surrogate values are refused too, so
  // toUtf16 emits surrogates only in pairs.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += length;
  return cp;
}

std::u16string toUtf16(const std::string& s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    const char32_t cp = decode(s, i);
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      // U+1F600 leaves 0xF600 after the subtraction, which becomes D83D DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

}  // namespace

ChangeRecords::ChangeRecords(std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t filter)
    : buffer_(buffer), capacity_(capacity), filter_(filter) {}

// Answers 0 when no supported filter bit is set, which CFileCheck::Init takes as nothing to watch.
std::uint32_t ChangeRecords::inotifyMask(std::uint32_t filter) {
  std::uint32_t mask = 0;
  if ((filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME)) != 0)
    mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  if ((filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)) != 0) mask |= IN_MODIFY;
  // Times, attributes, owner and permissions are all metadata to inotify.
  if ((filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_LAST_WRITE |
                 FILE_NOTIFY_CHANGE_LAST_ACCESS | FILE_NOTIFY_CHANGE_CREATION |
                 FILE_NOTIFY_CHANGE_SECURITY)) != 0)
    mask |= IN_ATTRIB;
  if ((filter & FILE_NOTIFY_CHANGE_LAST_ACCESS) != 0) mask |= IN_ACCESS;
  return mask;
}

void ChangeRecords::add(const std::uint8_t* events, std::size_t length) {
  std::size_t offset = 0;
  while (offset + sizeof(inotify_event) <= length) {
    inotify_event header;
    // Copied out because an event in the byte buffer need not be aligned for the struct.
    std::memcpy(&header, events + offset, sizeof header);
    const std::size_t end = offset + sizeof header + header.len;
    if (end > length) break;
    const char* name = reinterpret_cast<const char*>(events + offset + sizeof header);
    // The kernel pads names with zeros, and header.len counts that padding.
    event(header.mask, header.cookie, std::string(name, ::strnlen(name, header.len)));
    offset = end;
  }
}

void ChangeRecords::finish() { flushPending(); }

void ChangeRecords::event(std::uint32_t mask, std::uint32_t cookie, const std::string& name) {
  if ((mask & IN_Q_OVERFLOW) != 0) {
    overflowed_ = true;
    return;
  }
  if ((mask & (IN_IGNORED | IN_DELETE_SELF)) != 0) {
    gone_ = true;
    return;
  }
  if (name.empty()) return;  // the folder's own changes are not reported
  const bool folder = (mask & IN_ISDIR) != 0;
  const bool naming = (mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) != 0;
  const std::uint32_t wanted = folder ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME;
  // inotify's mask cannot ask for files and folders separately, so the split is made here. An
  // event dropped here leaves a held move-from waiting.
  if (naming && (filter_ & wanted) == 0) return;
  if (pending_.has) {
    if ((mask & IN_MOVED_TO) != 0 && cookie == pending_.cookie) {
      pending_.has = false;
      record(FILE_ACTION_RENAMED_OLD_NAME, pending_.name);
      record(FILE_ACTION_RENAMED_NEW_NAME, name);
      return;
    }
    // The held name goes out as removed before the current event is recorded, which keeps the
    // order of events.
    flushPending();
  }
  if ((mask & IN_CREATE) != 0 || (mask & IN_MOVED_TO) != 0) {
    record(FILE_ACTION_ADDED, name);
  } else if ((mask & IN_DELETE) != 0) {
    record(FILE_ACTION_REMOVED, name);
  } else if ((mask & IN_MOVED_FROM) != 0) {
    pending_ = {true, cookie, name};
  } else if ((mask & (IN_MODIFY | IN_ATTRIB | IN_ACCESS)) != 0) {
    record(FILE_ACTION_MODIFIED, name);
  }
}

void ChangeRecords::flushPending() {
  if (!pending_.has) return;
  pending_.has = false;
  record(FILE_ACTION_REMOVED, pending_.name);
}

void ChangeRecords::record(std::uint32_t action, const std::string& name) {
  if (overflowed_) return;
  const std::u16string text = toUtf16(name);
  const auto nameBytes = static_cast<std::uint32_t>(text.size() * sizeof(char16_t));
  // Records start on 4-byte boundaries, as the system lays them out.
  const std::uint32_t start = used_ == 0 ? 0 : (used_ + 3u) & ~3u;
  // Summed in 64 bits so that the comparison with the capacity cannot be fooled by wrap-around.
  const std::uint64_t end = std::uint64_t{start} + kHeaderSize + nameBytes;
  if (end > capacity_) {
    overflowed_ = true;
    return;
  }
  if (used_ > 0) {
    std::memset(buffer_ + used_, 0, start - used_);
    // The link is relative to the previous record and stays 0 in the last one. With a 12-byte
    // header, "a.txt" ends at 22; the next record starts at 24, bytes 22 and 23 are zeroed, and 24
    // is stored in the first.
    const std::uint32_t next = start - last_;
    std::memcpy(buffer_ + last_, &next, sizeof next);
  }
  const std::uint32_t header[3] = {0, action, nameBytes};
  std::memcpy(buffer_ + start, header, sizeof header);
  std::memcpy(buffer_ + start + kHeaderSize, text.data(), nameBytes);
  last_ = start;
  used_ = static_cast<std::uint32_t>(end);
}
