/*
 * Turns a WindowInfo into six key=value lines and back, and carries that text to and from disk.
 * Text fields are escaped on the way out so that a line break inside a title cannot start a new
 * field; the parser splits at line breaks first and unescapes afterwards. A reader gets a
 * WindowInfo with all six fields set or nothing at all.
 */
#include "windowbus/WindowRecord.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <limits>
#include <sstream>

#include "windowbus/Socket.h"

namespace platform::windowbus::detail {

namespace {

// Titles may hold any byte; keep each field on one line.
std::string escape(const std::string& s) {
  std::string out;
  for (const char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// Undoes escape() in one pass from left to right, so an escaped backslash followed by the letter n
// comes back as those two characters and not as a line break. A single backslash at the very end
// is kept.
std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

// Decimal digits only: stoull would take a sign or blanks ("-1" wraps round).
bool toNumber(const std::string& s, std::uint64_t& value) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
  std::size_t used = 0;
  try {
    value = std::stoull(s, &used, 10);
  } catch (...) {
    // A string of digits above 2^64 - 1 passes the check above, but stoull throws out_of_range on
    // it.
    return false;
  }
  return used == s.size();
}

constexpr std::uint64_t kMaxPid = std::numeric_limits<pid_t>::max();

}  // namespace

std::string recordText(const WindowInfo& w) {
  std::ostringstream out;
  out << "id=" << w.id << "\npid=" << w.pid << "\nthread=" << w.threadId
      << "\nclass=" << escape(w.className) << "\ntitle=" << escape(w.title)
      << "\nsocket=" << escape(w.socket.native()) << "\n";
  return out.str();
}

std::optional<WindowInfo> parseRecord(const std::string& text) {
  WindowInfo w;
  int seen = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Only the first '=' separates, so a title may hold more of them.
    const auto eq = line.find('=');
    if (eq == std::string::npos) return std::nullopt;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    std::uint64_t n = 0;
    const bool isNumber = toNumber(value, n);
    int field = 0;
    if (key == "id" && isNumber) {
      w.id = n;
      field = 1;
    } else if (key == "pid" && isNumber && n > 0 && n <= kMaxPid) {
      // 0 and negative pids name process groups or every process: kill(pid, 0)
      // would then call a dead window live.
      w.pid = static_cast<pid_t>(n);
      field = 2;
    } else if (key == "thread" && isNumber) {
      w.threadId = n;
      field = 4;
    } else if (key == "class") {
      w.className = unescape(value);
      field = 8;
    } else if (key == "title") {
      w.title = unescape(value);
      field = 16;
    } else if (key == "socket") {
      w.socket = unescape(value);
      field = 32;
    }
    seen |= field;
  }
  // The field bits add up to 1+2+4+8+16+32 = 63. An unknown key or a refused number adds 0, so a
  // bad pid leaves 61 and the record is refused. When a key comes twice, the last value stands.
  if (seen != 63) return std::nullopt;
  return w;
}

bool writeRecord(const std::filesystem::path& file, const WindowInfo& window, std::string& error) {
  // The suffix keeps the temporary file in the record's own folder, since rename cannot cross
  // filesystems.
  const std::filesystem::path temp = file.native() + ".tmp";
  const std::string text = recordText(window);
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd.valid()) {
    error = "open " + temp.native() + ": " + systemText(errno);
    return false;
  }
  std::size_t done = 0;
  // write may take fewer bytes than offered or be interrupted by a signal, so go on from done
  // until the whole text is out.
  while (done < text.size()) {
    const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "write " + temp.native() + ": " + systemText(errno);
      ::unlink(temp.c_str());
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  fd.reset();
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    error = "rename " + temp.native() + ": " + systemText(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

std::optional<WindowInfo> readRecord(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return parseRecord(text.str());
}

}  // namespace platform::windowbus::detail
