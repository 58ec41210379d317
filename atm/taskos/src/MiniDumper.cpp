/*
 * Catches fatal signals and writes a crash dump beside the executable: readable headings with
 * registers, backtrace, stack bytes and memory map, plus the raw memory regions when a full dump
 * is set. The constructor collects names, settings and the event log first and installs the
 * handlers last, so that onSignal() finds them ready. From there writeDump() does the work with
 * fixed buffers, as the heap may be broken at that point. The handler reaches the object through
 * the global active, and writer_ lets one thread at a time use the shared map buffer.
 */
#include "quelmar_os/MiniDumper.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "lasterror/LastError.h"
#include "registry/RegKey.h"

namespace {

namespace reg = platform::registry;

constexpr const char* kKey = "SOFTWARE\\Kavrel\\Veltrane";
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t kStackBytes = 64 * 1024;
// These two limits apply to full dumps only: a region above the first is left out, and so is one
// that would take the total above the second.
constexpr std::size_t kLargestRegion = 64 * 1024 * 1024;
constexpr std::size_t kLargestFullDump = 1024ull * 1024 * 1024;
constexpr std::size_t kEventTextBytes = 255;
constexpr int kFrames = 64;

// The dumper whose handler is installed (of this library's copy).
MiniDumper* active = nullptr;

// The value as text whatever its type; false when it is missing.
bool readText(const reg::RegKey& key, const char* name, std::string& out) {
  reg::Value value;
  if (key.queryValue(name, value) != reg::kErrorSuccess) return false;
  // Registry data may carry its terminator, so the text is cut at the first NUL; without one all
  // bytes are kept.
  out.assign(value.data.begin(), value.data.end());
  const std::size_t nul = out.find('\0');
  if (nul != std::string::npos) out.resize(nul);
  return true;
}

// The leading decimal digits; 0 without them.
long leadingNumber(const std::string& text) {
  // "12ab" gives 12, and "-1" or "yes" gives 0. Reading stops once the number passes 1000000000,
  // which is enough because the callers only ask whether it is zero.
  long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    if (n > 1000000000) break;
  }
  return n;
}

// Cuts a text that is too long and always terminates it; size must be at least 1.
void copyText(char* to, std::size_t size, const std::string& from) {
  const std::size_t n = from.size() < size - 1 ? from.size() : size - 1;
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

// Async-signal-safe text building on a fixed buffer.
class Text {
 public:
  // The buffer must hold at least one byte. Text that does not fit is dropped silently, and the
  // buffer is terminated after each add().
  Text(char* buffer, std::size_t size) : buffer_(buffer), size_(size) { buffer_[0] = '\0'; }
  Text& add(const char* s) {
    while (s != nullptr && *s != '\0' && used_ + 1 < size_) buffer_[used_++] = *s++;
    buffer_[used_] = '\0';
    return *this;
  }
  // Digits are produced from the lowest up and then added in reverse. The width counts digits
  // without the sign: dec(7, 2) gives "07" and dec(-5, 3) gives "-005".
  Text& dec(long long n, int width = 0) {
    char digits[24];
    int count = 0;
    const bool negative = n < 0;
    // Negating in unsigned arithmetic also works for the smallest long long, whose positive value
    // has no signed form.
    unsigned long long u =
        negative ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    do {
      digits[count++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (negative) add("-");
    for (int i = count; i < width; ++i) add("0");
    char one[2] = {0, 0};
    while (count > 0) {
      one[0] = digits[--count];
      add(one);
    }
    return *this;
  }
  Text& hex(unsigned long long n) {
    // A 64-bit value has at most 16 hex digits. The loop runs at least once, so 0 gives "0x0".
    char digits[17];
    int count = 0;
    do {
      digits[count++] = "0123456789abcdef"[n & 0xF];
      n >>= 4;
    } while (n != 0);
    add("0x");
    char one[2] = {0, 0};
    while (count > 0) {
      one[0] = digits[--count];
      add(one);
    }
    return *this;
  }
  const char* c_str() const { return buffer_; }
  std::size_t size() const { return used_; }

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t used_ = 0;
};

// Loops over short writes and interruptions; a write that returns 0 counts as a failure, or the
// loop would never end.
bool writeAll(int fd, const void* data, std::size_t n) {
  const auto* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool put(int fd, const Text& t) { return writeAll(fd, t.c_str(), t.size()); }
bool put(int fd, const char* s) { return writeAll(fd, s, std::strlen(s)); }

// Memory as it is, page by page: the kernel reports a page that cannot be
// read (EFAULT) instead of faulting, so the handler never touches it. The
// system call is made directly, so that no checking layer over write()
// reads the memory first.
std::size_t putMemory(int fd, const char* from, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    // Each piece stops at a page boundary, so one unreadable page cannot spoil the bytes before
    // it. From address 0x1ff0 the first piece is 16 bytes, and whole pages follow.
    const std::size_t page = 4096 - (reinterpret_cast<std::uintptr_t>(from + done) % 4096);
    const std::size_t n = page < length - done ? page : length - done;
    const long w = ::syscall(SYS_write, fd, from + done, n);
    if (w < 0 && errno == EINTR) continue;
    // The first page that fails ends the copy; the caller writes the returned count into the dump,
    // so a reader knows where the bytes stop.
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  return done;
}

// The context must not be null; writeDump() checks that. Each register is written as its own line,
// so a single small buffer serves them all.
void putRegisters(int fd, void* context) {
  char buffer[256];
#if defined(__x86_64__)
  const auto* uc = static_cast<const ucontext_t*>(context);
  struct Name {
    const char* name;
    int index;
  };
  static constexpr Name kRegisters[] = {
      {"rip", REG_RIP}, {"rsp", REG_RSP},    {"rbp", REG_RBP}, {"rax", REG_RAX},
      {"rbx", REG_RBX}, {"rcx", REG_RCX},    {"rdx", REG_RDX}, {"rsi", REG_RSI},
      {"rdi", REG_RDI}, {"r8", REG_R8},      {"r9", REG_R9},   {"r10", REG_R10},
      {"r11", REG_R11}, {"r12", REG_R12},    {"r13", REG_R13}, {"r14", REG_R14},
      {"r15", REG_R15}, {"eflags", REG_EFL}, {"err", REG_ERR}, {"trapno", REG_TRAPNO}};
  for (const Name& r : kRegisters) {
    Text t(buffer, sizeof buffer);
    t.add("  ")
        .add(r.name)
        .add(" ")
        .hex(static_cast<unsigned long long>(uc->uc_mcontext.gregs[r.index]))
        .add("\n");
    put(fd, t);
  }
#else
  Text t(buffer, sizeof buffer);
  t.add("  (machine context follows as bytes)\n");
  put(fd, t);
  writeAll(fd, &static_cast<const ucontext_t*>(context)->uc_mcontext, sizeof(mcontext_t));
  put(fd, "\n");
#endif
}

std::uintptr_t stackPointer(void* context) {
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(
      static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RSP]);
#else
  (void)context;
  // Without a known register layout, the address of a local stands in: a place in the handler's
  // own frames, not the crash's exact stack pointer.
  int here = 0;
  return reinterpret_cast<std::uintptr_t>(&here);
#endif
}

// The memory map, read into a fixed buffer; its length.
char mapsBuffer[512 * 1024];
// The buffer is static because half a megabyte could overflow a signal stack. It is shared, so
// only the thread that holds writer_ may call this. A longer map is cut at the buffer's size.
std::size_t readMaps() {
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::size_t used = 0;
  while (used < sizeof mapsBuffer) {
    const ssize_t r = ::read(fd, mapsBuffer + used, sizeof mapsBuffer - used);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    used += static_cast<std::size_t>(r);
  }
  ::close(fd);
  return used;
}

// Moves p past the digits it used, so the caller can go on from there. Only lower-case letters
// count, which is how the kernel prints the map.
unsigned long long parseHex(const char*& p, const char* end) {
  unsigned long long n = 0;
  for (; p < end; ++p) {
    const char c = *p;
    const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (v < 0) break;
    n = n * 16 + static_cast<unsigned>(v);
  }
  return n;
}

// Every readable region of the map that is not too large, as raw bytes.
void putRegions(int fd, std::size_t mapLength) {
  char buffer[160];
  std::size_t total = 0;
  const char* line = mapsBuffer;
  const char* end = mapsBuffer + mapLength;
  while (line < end) {
    const char* eol = static_cast<const char*>(std::memchr(line, '\n', end - line));
    if (eol == nullptr) eol = end;
    const char* p = line;
    // For "00400000-00401000 r--p" this reads 0x400000, skips the dash and reads 0x401000. p then
    // stands on the space, so p[1] is the read flag and the size is 4096.
    const unsigned long long from = parseHex(p, eol);
    if (p < eol && *p == '-') ++p;
    const unsigned long long to = parseHex(p, eol);
    const bool readable = p + 1 < eol && p[1] == 'r';
    const bool special =
        std::memchr(line, '[', eol - line) != nullptr &&
        (std::strstr(line, "[vvar]") != nullptr || std::strstr(line, "[vsyscall]") != nullptr);
    const std::size_t size = to > from ? static_cast<std::size_t>(to - from) : 0;
    // The whole size is tested against the total before anything is written, but only written
    // bytes are added to it. A region that is skipped does not end the loop, so a smaller one
    // later may still fit.
    if (readable && !special && size > 0 && size <= kLargestRegion &&
        total + size <= kLargestFullDump) {
      Text t(buffer, sizeof buffer);
      t.add("region ").hex(from).add(" ").dec(static_cast<long long>(size)).add("\n");
      put(fd, t);
      const std::size_t written = putMemory(fd, reinterpret_cast<const char*>(from), size);
      total += written;
      // The heading gave the mapped size, this line gives the bytes really written; they differ
      // when a page could not be read.
      Text e(buffer, sizeof buffer);
      e.add("\nend of region (").dec(static_cast<long long>(written)).add(" bytes)\n");
      put(fd, e);
    }
    line = eol + 1;
  }
}

// Copies a file whole; false when it cannot be read or written.
bool copyFile(const char* from, const char* to) {
  const int in = ::open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  // O_NOFOLLOW refuses a symbolic link at the target's name, so the copy cannot land in some other
  // file.
  const int out = ::open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (out < 0) {
    ::close(in);
    return false;
  }
  ::fchmod(out, 0600);
  char chunk[4096];
  bool ok = true;
  for (;;) {
    const ssize_t r = ::read(in, chunk, sizeof chunk);
    if (r < 0 && errno == EINTR) continue;
    // An error and the end of the file both leave the loop below, but only the error makes the
    // result false.
    if (r < 0) ok = false;
    if (r <= 0) break;
    if (!writeAll(out, chunk, static_cast<std::size_t>(r))) {
      ok = false;
      break;
    }
  }
  ::close(in);
  ::close(out);
  return ok;
}

}  // namespace

MiniDumper::MiniDumper() {
  try {
    std::error_code ec;
    // The link names the running executable: "/opt/app/run.bin" gives the program name "run" and
    // the dump folder "/opt/app".
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
      copyText(programName_, kNameSize, exe.stem().string());
      copyText(dumpFolder_, kPathSize, exe.parent_path().string());
    }
    readSettings();
    eventLog_.prepare(programName_);
    // The first backtrace loads what it needs; later ones, in the handler,
    // only walk the stack.
    void* frame[1];
    backtrace(frame, 1);
    // Last, since a signal may arrive right after it. If a step above throws, this is not reached
    // and the signals keep their earlier handling.
    install();
  } catch (...) {
    // Without settings or a program name the defaults stand.
  }
}

MiniDumper::~MiniDumper() {
  if (!installed_) return;
  // Puts an earlier handler back only where ours is still the current one; a handler that someone
  // installed later stays.
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction now {};
    if (::sigaction(kSignals[i], nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) != 0 &&
        now.sa_sigaction == &MiniDumper::onSignal)
      ::sigaction(kSignals[i], &previous_[i], nullptr);
  }
  if (active == this) active = nullptr;
}

void MiniDumper::readSettings() {
  reg::RegKey key;
  // Looks for the key in the machine's hive, then in the user's, and creates it in the same order
  // when neither has it. A process without rights to the machine's hive thus ends up with a key of
  // its own user.
  if (key.open(reg::Hive::LocalMachine, kKey) != reg::kErrorSuccess &&
      key.open(reg::Hive::CurrentUser, kKey) != reg::kErrorSuccess &&
      key.create(reg::Hive::LocalMachine, kKey) != reg::kErrorSuccess)
    key.create(reg::Hive::CurrentUser, kKey);
  if (!key.isOpen()) return;
  std::string text;
  // Writes the missing value so that the key shows the setting, with full dumps off. The other two
  // settings are not written, and keep their members' values when missing or empty.
  if (!readText(key, "FullDump", text)) key.setString("FullDump", "0");
  if (readText(key, "DebugExtension", text) && !text.empty())
    copyText(logExtension_, kNameSize, text);
  if (readText(key, "ShowCrashMessage", text) && !text.empty())
    showMessage_ = leadingNumber(text) != 0;
  if (readText(key, "FullDump", text)) fullDump_ = leadingNumber(text) != 0;
}

void MiniDumper::install() {
  // Set before the first handler goes in, so a signal that comes at once finds the dumper.
  active = this;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction action {};
    action.sa_sigaction = &MiniDumper::onSignal;
    // SA_ONSTACK uses the thread's alternate stack if it has one; after a stack overflow the
    // handler could not run otherwise. SA_SIGINFO passes the address and the registers that the
    // dump prints.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    if (::sigaction(kSignals[i], &action, &previous_[i]) == 0) installed_ = true;
  }
}

void MiniDumper::onSignal(int signo, siginfo_t* info, void* context) {
  MiniDumper* dumper = active;
  // Leaves without running destructors or exit handlers, which could crash again in a damaged
  // process. The status follows the shell's custom: signal 11 gives 139.
  if (dumper != nullptr && dumper->writeDump(signo, info, context) == 1) _exit(128 + signo);
  // Not saved: the system's own handling follows, as for a process without
  // a handler (the signal is taken again once this handler returns).
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signo, &fallback, nullptr);
  ::raise(signo);
}

int MiniDumper::writeDump(int signo, siginfo_t* info, void* context) {
  const int me = static_cast<int>(::syscall(SYS_gettid));
  // writer_ holds the id of the writing thread, or 0 when free. A failed exchange stores the
  // current holder in expected, so it is compared with this thread's id and then reset to 0 for
  // the next try. Other crashing threads wait here in steps of a millisecond.
  for (int expected = 0; !writer_.compare_exchange_strong(expected, me); expected = 0) {
    // A crash while this thread writes its dump: no second one.
    if (expected == me) return 0;
    const timespec pause{0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
  const platform::eventlog::CivilTime t = eventLog_.localNow();
  char base[kPathSize];
  Text name(base, sizeof base);
  // Builds day-month-year and hour-minute-second with leading zeros: day 5 of month 3 at 14:07:09
  // gives ".05-03-" and, after the year, ".14-07-09". Crashes of one program within the same
  // second share a name.
  name.add(dumpFolder_).add("/").add(programName_).add(".").dec(t.day, 2).add("-").dec(t.month, 2);
  name.add("-").dec(t.year, 4).add(".").dec(t.hour, 2).add("-").dec(t.minute, 2).add("-");
  name.dec(t.second, 2);
  char tmp[kPathSize];
  char dmp[kPathSize];
  char dml[kPathSize];
  Text(tmp, sizeof tmp).add(base).add(".tmp");
  Text(dmp, sizeof dmp).add(base).add(".dmp");
  Text(dml, sizeof dml).add(dmp).add(".dml");

  char message[2 * kPathSize];
  Text text(message, sizeof message);
  text.add("Application \"").add(programName_).add("\" abnormal terminated.\r\n");
  int saved = 0;
  // The dump holds the process's memory, so only the owner may read it, and a symbolic link under
  // this name is refused.
  const int fd = ::open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    const auto error = platform::lasterror::fromErrno(errno);
    text.add("Failed to create dump file \"").add(tmp).add("\" (error ").dec(error).add(").");
  } else {
    // A file that was there keeps its mode through O_TRUNC.
    ::fchmod(fd, 0600);
    char line[512];
    Text head(line, sizeof line);
    head.add("crash dump of ").add(programName_).add("\npid ").dec(::getpid()).add(" thread ");
    head.dec(me).add("\nsignal ").dec(signo).add(" code ").dec(info != nullptr ? info->si_code : 0);
    head.add(" address ")
        .hex(info != nullptr ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0);
    head.add(fullDump_ ? "\nfull dump\nregisters\n" : "\nnormal dump\nregisters\n");
    // After a failed write, ok skips the later headings and the regions, and the dump counts as
    // not saved. Register lines and stack bytes do not affect ok, since unreadable memory is no
    // reason to give up a dump.
    bool ok = put(fd, head);
    if (ok && context != nullptr) putRegisters(fd, context);
    ok = ok && put(fd, "backtrace\n");
    if (ok) {
      void* frames[kFrames];
      // Writes the symbols straight to the descriptor; backtrace_symbols() would allocate from a
      // heap that may be damaged.
      backtrace_symbols_fd(frames, backtrace(frames, kFrames), fd);
    }
    const std::uintptr_t sp = context != nullptr ? stackPointer(context) : 0;
    Text stack(line, sizeof line);
    stack.add("stack ").hex(sp).add("\n");
    ok = ok && put(fd, stack);
    // Reads upwards from the stack pointer, where the callers' frames lie on a stack that grows
    // down. It ends early at the top of the stack or, without a context, at address 0 with no
    // bytes.
    const std::size_t stackBytes = putMemory(fd, reinterpret_cast<const char*>(sp), kStackBytes);
    Text stackEnd(line, sizeof line);
    stackEnd.add("\nend of stack (")
        .dec(static_cast<long long>(stackBytes))
        .add(" bytes)\nmemory map\n");
    ok = ok && put(fd, stackEnd);
    const std::size_t mapLength = readMaps();
    ok = ok && writeAll(fd, mapsBuffer, mapLength) && put(fd, "end of memory map\n");
    // Walks the same map text that was just written, so the regions match the map in the dump.
    if (ok && fullDump_) putRegions(fd, mapLength);
    const auto error = platform::lasterror::fromErrno(errno);
    // EINVAL means that this kind of file cannot be synced, which does not make the dump a
    // failure.
    if (::fsync(fd) != 0 && errno != EINVAL) ok = false;
    if (ok) {
      text.add("Saved dump file to \"").add(dmp).add("\". ");
      saved = 1;
    } else {
      text.add("Failed to save dump file to \"").add(tmp).add("\" (error ").dec(error).add(").");
    }
    ::close(fd);
    ::rename(tmp, dmp);
    if (saved == 1) {
      char log[kPathSize];
      Text(log, sizeof log).add(dumpFolder_).add("/").add(programName_).add(".").add(logExtension_);
      // Keeps the log as it was at the crash, next to the dump. The result is ignored: a program
      // without a log still has a saved dump.
      copyFile(log, dml);
    }
  }
  eventLog_.reportError(message, kEventTextBytes);
  if (showMessage_) {
    writeAll(2, message, text.size());
    writeAll(2, "\n", 1);
  }
  // Freed on success and failure alike, or another crashing thread would wait in the loop above
  // for ever.
  writer_.store(0);
  return saved;
}
