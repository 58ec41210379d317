/*
 * Formats log lines and passes them to a bounded in-memory queue, the debugger output or both. The
 * level is checked first, then writeLine builds the text and deliver picks the targets from the
 * options; Dump goes straight to the queue. A LogWriter thread works on the same CDebug, so the
 * destructor stops it before the queue goes. SLAVE messages add and remove one sender per id.
 * GetLogger builds the shared log on first use and gives a quiet one after the exit handler has
 * run.
 */
#include "clientlib/Debug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "clientlib/DebugAsyncSender.h"
#include "clientlib/DebugOutput.h"
#include "clientlib/LogWriter.h"
#include "clientlib/Misc.h"
#include "clientlib/NetObject.h"

namespace KavrelLog {

namespace fs = std::filesystem;

namespace {

constexpr int kDebuggerLineChars = 2047;
constexpr const char* kOverflowNote =
    "\n##### Log queue overflow (max size:%d). %d log lines skiped #####\n\n";

// The error_code form does not throw: a link that cannot be read gives an empty path.
std::string hostProgramPath() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte characters stay
// intact.
std::string lowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The host folder as the log names it: a Windows path in lower case (the
// stand-in's drives find it whatever its case); a native one as it is.
CString defaultFolder() {
  const CString folder = misc_GetModuleDir();
  if (folder.GetLength() >= 2 && folder[1] == ':') return CString(lowered(folder.str()));
  return folder;
}

// Stops at one character, so a path of a single backslash is kept.
CString withoutTrailingBackslash(CString path) {
  while (path.GetLength() > 1 && path[path.GetLength() - 1] == '\\')
    path = path.Left(path.GetLength() - 1);
  return path;
}

}  // namespace

CDebug::CDebug(DebugLayout layout) : layout_(layout) {
  const std::filesystem::path host = hostProgramPath();
  programName_ = CString(lowered(host.stem().string()));
  const CString hostFolder = defaultFolder();
  settings_ = ReadDebugSettings(layout, programName_, hostFolder);
  std::string mutexName = programName_.str();
  if (layout == DebugLayout::loadTime) {
    // The host program's path with the extension replaced, its mutex named
    // after the program's file name with its extension.
    std::filesystem::path file = host;
    file.replace_extension(settings_.extension.str());
    logFilePath_ = CString(file.string());
    mutexName = host.filename().string();
  } else {
    CString folder = withoutTrailingBackslash(settings_.path);
    // A folder that cannot be made is replaced by the host program's folder.
    if (misc_MakeFolderPath(folder) == 0) folder = hostFolder;
    logFilePath_.Format("%s\\%s.%s", folder.GetString(), programName_.GetString(),
                        settings_.extension.GetString());
  }
  level_.store(settings_.level);
  if (settings_.time == 0) std::remove(nativeFilePath(logFilePath_).c_str());
  // Open when another process of the program made it already.
  mutex_ = platform::locks::NamedMutex::create(mutexName, false);
  if (layout == DebugLayout::modules) startWriter();
}

// Takes settings and file path as given: reads no settings, makes no folder and leaves an existing
// file in place.
CDebug::CDebug(const DebugSettings& settings, const char* logFilePath, bool withWriter)
    : layout_(DebugLayout::modules),
      programName_(CString(lowered(fs::path(hostProgramPath()).stem().string()))),
      logFilePath_(logFilePath),
      settings_(settings) {
  level_.store(settings_.level);
  mutex_ = platform::locks::NamedMutex::create(programName_.str(), false);
  if (withWriter) startWriter();
}

// At level 0 or below writer_ stays null, which the destructor has to allow for.
void CDebug::startWriter() {
  if (settings_.level <= 0) return;
  writer_ = kavrelmisc::MakeThread<LogWriter>(*this, static_cast<unsigned>(settings_.flushPeriod));
  writer_->Start(0, 0, false);
  writer_->SetPriority(kavrelmisc::kThreadPriorityBelowNormal);
}

// The order matters: Flush runs while the level is still on, then level 0 turns new lines away,
// and the writer ends before the members it uses are destroyed.
CDebug::~CDebug() {
  Flush();
  level_.store(0);
  if (writer_ != nullptr) {
    writer_->Finish();
    if (!writer_->StoppedItself()) writer_->Stop(false);
    writer_.reset();
  }
  {
    kavrelmisc::LockHolder hold(sendersLock_);
    senders_.clear();
  }
  dropQueue();
}

void CDebug::Log(const char* format, ...) {
  if (level_.load() < kEveryLineLevel) return;
  va_list args;
  va_start(args, format);
  writeLine(LineKind::log, nullptr, 0, nullptr, format, args);
  va_end(args);
}

void CDebug::Warning(const char* format, ...) {
  if (level_.load() < kWarningLevel) return;
  va_list args;
  va_start(args, format);
  writeLine(LineKind::warning, nullptr, 0, nullptr, format, args);
  va_end(args);
}

void CDebug::Error(const char* sourceFile, int line, const char* version, const char* format, ...) {
  if (level_.load() < kWarningLevel) return;
  va_list args;
  va_start(args, format);
  writeLine(LineKind::error, sourceFile, line, version, format, args);
  va_end(args);
}

void CDebug::LogRaw(const char* format, ...) {
  if (level_.load() < kEveryLineLevel) return;
  char line[kLineChars + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  deliver(line, false);
}

// Takes finished text, not a format, so percent signs are harmless. Options and filter do not
// apply.
void CDebug::Dump(const char* text) {
  if (level_.load() < kWarningLevel || text == nullptr) return;
  queueLine(text);
}

void CDebug::writeLine(LineKind kind, const char* sourceFile, int line, const char* version,
                       const char* format, va_list args) {
  CString lineFormat;
  // The header is merged into the caller's format first, and the arguments are filled in
  // afterwards. On failure an error line is dropped, while other kinds go on with whatever
  // lineFormat holds.
  if (!BuildLineFormat(kind, CurrentHeader(), format, sourceFile, line, version, lineFormat) &&
      kind == LineKind::error)
    return;
  char text[kLineChars + 1];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::vsnprintf(text, sizeof text, lineFormat, args);
#pragma GCC diagnostic pop
  deliver(text, kind == LineKind::error);
}

// The low four option bits select the queue, the next four the debugger: 0x01 queues, 0x10 goes to
// the debugger, 0x11 does both. The filter is a case-sensitive substring that limits the queue
// alone, and errors pass it.
void CDebug::deliver(const char* text, bool isError) {
  const DWORD options = settings_.options;
  if ((options & 0x0F) != 0 &&
      (settings_.filter.IsEmpty() || std::strstr(text, settings_.filter) != nullptr || isError))
    queueLine(text);
  if ((options & 0xFF) >= 0x10) {
    if (std::strlen(text) > static_cast<size_t>(kDebuggerLineChars)) {
      std::string cut(text, kDebuggerLineChars);
      cut += '\n';
      kavrelmisc::OutputDebugText(cut.c_str());
    } else {
      kavrelmisc::OutputDebugText(text);
    }
  }
}

void CDebug::queueLine(const char* text) {
  const int limit = settings_.queueMaxLines;
  kavrelmisc::LockHolder hold(queueLock_);
  // A negative limit means unbounded. With a limit of 1000, a queue of 1001 loses its oldest 1000
  // * 5 / 100 + 1 = 51 lines; the note takes their place at the front, and the new line makes 952.
  if (limit >= 0 && queue_.size() > static_cast<size_t>(limit)) {
    const size_t drop = std::min(queue_.size(), static_cast<size_t>(limit * 5 / 100 + 1));
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(drop));
    CString note;
    note.Format(kOverflowNote, limit, static_cast<int>(drop));
    queue_.push_front(note);
  }
  std::string line(text);
  if (line.size() > static_cast<size_t>(kLineChars)) line.resize(kLineChars);
  queue_.emplace_back(std::move(line));
}

void CDebug::dropQueue() {
  // Declared before the lock holder, so it is destroyed after the unlock and the lines are freed
  // outside the lock.
  std::deque<CString> dropped;
  kavrelmisc::LockHolder hold(queueLock_);
  dropped.swap(queue_);
}

size_t CDebug::QueuedLines() const {
  kavrelmisc::LockHolder hold(queueLock_);
  return queue_.size();
}

void CDebug::AddSlaveTransport(ServerTransport* transport) {
  kavrelmisc::LockHolder hold(sendersLock_);
  if (transport != nullptr) slaveServer_.push_back(transport);
}

void CDebug::OnReceive(CNetObject* object) {
  const Msg* msg = dynamic_cast<const Msg*>(object);
  if (msg == nullptr || msg->GetType() != "SLAVE") return;
  const CString id = msg->GetId();
  const CString action = msg->GetAction();
  kavrelmisc::LockHolder hold(sendersLock_);
  if (action == "CONNECTED") {
    // A repeated CONNECTED ends the old sender before a new connection is requested.
    senders_.erase(id);
    for (ServerTransport* transport : slaveServer_) {
      if (!transport->Serves(id)) continue;
      if (SlaveConnection* connection = transport->Connect(id))
        senders_[id] = kavrelmisc::MakeThread<DebugAsyncSender>(connection);
      // The first transport that serves the id decides, even when its Connect returns null.
      break;
    }
  } else if (action == "DISCONNECTED") {
    senders_.erase(id);
  }
}

namespace {

// Built at load, before any thread of the module can ask for the log.
kavrelmisc::CriticalSection gCreation;
CDebug* gInstance = nullptr;  // guarded by gCreation
bool gGone = false;           // guarded by gCreation

void destroyLogger() {
  // Recursive: the writer's stop may ask for the log while it goes (level 0 then).
  kavrelmisc::LockHolder hold(gCreation);
  std::unique_ptr<CDebug> dying(gInstance);
  // gInstance is still set here, so a nested GetLogger on this thread gets the dying log instead
  // of building a second one.
  dying.reset();
  gInstance = nullptr;
  gGone = true;
}

}  // namespace

CDebug::CDebug(QuietTag) : layout_(DebugLayout::modules) {}

CDebug* GetLogger() {
  kavrelmisc::LockHolder hold(gCreation);
  if (gInstance != nullptr) return gInstance;
  if (gGone) {
    // Asked for after the module's exit: a log that writes nothing.
    static CDebug quiet{CDebug::QuietTag{}};
    return &quiet;
  }
  gInstance = std::make_unique<CDebug>(DebugLayout::modules).release();
  // Exit handlers run in reverse order of registration, so this one runs before gCreation, built
  // earlier, is destroyed.
  std::atexit(destroyLogger);
  return gInstance;
}

}  // namespace KavrelLog
