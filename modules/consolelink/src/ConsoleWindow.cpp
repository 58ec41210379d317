#include "ConsoleWindow.h"

#include <strings.h>

#include <algorithm>
#include <mutex>

#include "clientlib/Debug.h"

namespace consolelink {

namespace wb = platform::windowbus;

namespace {

// What the module has seen of the console's pumping, for all its objects.
// A console that let a try wait out the budget is hung: later tries take
// only the room there is at once, so that it costs the platform one budget
// in all, not one per event. It is back once it answers the message that
// found it hung, or when room shows up where a try found none. Without room
// ever running out, nothing but that answer shows that it pumps; a console
// that never hung needs no such sign: every try waits for its answer.
class Pumping {
 public:
  // How long the next try may wait on the console.
  std::chrono::milliseconds wait(const ConsoleCall& call, const wb::WindowInfo& window) {
    wb::PendingAnswer answer;
    bool full = false;
    {
      std::scoped_lock lock(mutex_);
      if (window_ != window.id || !hung_) return call.left();
      answer = std::move(unanswered_);
      full = full_;
    }
    // Read without the lock. With no room left a frame is not waited for,
    // and neither is its sign.
    const std::chrono::milliseconds slice =
        full ? std::chrono::milliseconds(0) : std::min(kAnswerSlice, call.left());
    bool gone = false;
    const bool back = answer.valid() && (answer.read(slice, &gone) || gone);
    std::scoped_lock lock(mutex_);
    if (window_ != window.id || !hung_) return call.left();
    if (back) {
      hung_ = full_ = false;
      return call.left();
    }
    if (!unanswered_.valid()) unanswered_ = std::move(answer);
    return std::chrono::milliseconds(0);
  }
  // After a try that waited at most `waited`: whether its frame got into
  // the console's socket and whether the console answered it; `unanswered`
  // is the answer a delivered send did not wait for.
  void tried(const ConsoleCall& call, const wb::WindowInfo& window,
             std::chrono::milliseconds waited, bool delivered, bool answered,
             wb::PendingAnswer unanswered) {
    wb::PendingAnswer dropped;  // its connection closes after the lock
    std::scoped_lock lock(mutex_);
    if (window_ != window.id) {
      window_ = window.id;
      hung_ = full_ = false;
      dropped = std::move(unanswered_);
    }
    if (waited.count() > 0) {
      if (!answered && call.left().count() == 0) {
        hung_ = true;
        full_ = !delivered;
        dropped = std::move(unanswered_);
        unanswered_ = std::move(unanswered);
      }
    } else if (hung_ && !delivered) {
      full_ = true;
    } else if (hung_ && full_) {
      hung_ = full_ = false;
      dropped = std::move(unanswered_);
    }
  }

 private:
  std::mutex mutex_;
  std::uint64_t window_ = 0;  // the console's window that the rest is about
  bool hung_ = false;
  bool full_ = false;             // a try found no room since it hung
  wb::PendingAnswer unanswered_;  // the send that found it hung, while hung
};

Pumping& pumping() {
  static Pumping instance;
  return instance;
}

}  // namespace

std::chrono::milliseconds ConsoleCall::left() const {
  const auto rest =
      std::chrono::ceil<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
  return std::max(rest, std::chrono::milliseconds(0));
}

std::optional<wb::WindowInfo> findTitledConsole() { return wb::findWindow("", kConsoleTitle); }

std::optional<wb::WindowInfo> findConsoleMain() {
  const std::optional<wb::WindowInfo> titled = findTitledConsole();
  if (!titled) return std::nullopt;
  for (const wb::WindowInfo& w : wb::enumThreadWindows(titled->pid, titled->threadId))
    if (::strcasecmp(w.className.c_str(), kConsoleClass) == 0) return w;
  return std::nullopt;
}

bool sendText(const ConsoleCall& call, const wb::WindowInfo& window, std::uint64_t code,
              const std::string& text) {
  std::string bytes = text;
  bytes.push_back('\0');
  const std::chrono::milliseconds wait = pumping().wait(call, window);
  std::string error;
  bool delivered = false;
  wb::PendingAnswer unanswered;
  const bool answered =
      wb::sendCopyData(window, 0, code, bytes, static_cast<std::uint32_t>(wait.count()), &error,
                       &delivered, &unanswered)
          .has_value();
  pumping().tried(call, window, wait, delivered, answered, std::move(unanswered));
  if (!delivered)
    KavrelLog::GetLogger()->Warning("Console: message %llu not delivered: %s",
                                    static_cast<unsigned long long>(code), error.c_str());
  return delivered;
}

bool post(const ConsoleCall& call, const wb::WindowInfo& window, std::uint32_t code,
          std::uint64_t wParam) {
  const std::chrono::milliseconds wait = pumping().wait(call, window);
  std::string error;
  const bool delivered = wb::postMessage(window, code, wParam, 0, wait, &error);
  pumping().tried(call, window, wait, delivered, delivered, {});
  if (delivered) return true;
  KavrelLog::GetLogger()->Warning("Console: message 0x%X (%llu) not delivered: %s", code,
                                  static_cast<unsigned long long>(wParam), error.c_str());
  return false;
}

}  // namespace consolelink
