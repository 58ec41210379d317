/*
 * Puts a window on the window bus and hands what arrives there to the handler its owner supplied.
 * When the bus descriptor becomes readable, the Qt event loop calls pump, which dispatches pending
 * messages to the lambda made in the constructor. That lambda calls the handler directly for a
 * posted message; otherwise it first swaps the global prompter for one that defers information
 * boxes. The free functions at the end need no window of their own: they look up their targets on
 * the bus at each call.
 */
#include "uMainBus.h"

#include <sys/types.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <vector>

#include "uGlobal.h"
#include "uPrompter.h"
#include "windowbus/WindowBus.h"
#include "windowbus/WindowHost.h"

namespace wb = platform::windowbus;

namespace {

// In place of the prompter while a sent message is handled: a box that
// only informs is queued until the answer has gone.
class TAfterAnswerPrompter : public TPrompter {
 public:
  explicit TAfterAnswerPrompter(TPrompter& inner) : inner_(inner) {}

  TModalResult message(TMsgKind kind, const QString& text, int buttons) override {
    if (buttons != mbOK) return inner_.message(kind, text, buttons);
    // The text is captured by value and the prompter is looked up again when the timer fires,
    // because the caller's string and this stack object may be gone by then.
    QTimer::singleShot(0, [kind, text] { prompter().message(kind, text, mbOK); });
    return TModalResult::OK;
  }
  bool input(const QString& caption, const QString& prompt, QString& value,
             const QString& mask) override {
    return inner_.input(caption, prompt, value, mask);
  }
  std::optional<QString> selectFolder(const QString& start) override {
    return inner_.selectFolder(start);
  }

 private:
  TPrompter& inner_;
};

}  // namespace

TMainBus::TMainBus(const QString& className, const QString& title, Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
  host_ = std::make_unique<wb::WindowHost>(className.toStdString(), title.toStdString(),
                                           static_cast<std::uint64_t>(::gettid()),
                                           [this](const wb::Message& m) -> std::int64_t {
                                             if (m.delivery == wb::Delivery::posted)
                                               return handler_(m);
                                             TPrompter& real = prompter();
                                             TAfterAnswerPrompter deferring(real);
                                             setPrompter(&deferring);
                                             // Declared after deferring, so destroyed before it:
                                             // the real prompter is back before the object the
                                             // global pointer names goes away, also when the
                                             // handler throws.
                                             struct Restore {
                                               TPrompter& p;
                                               ~Restore() { setPrompter(&p); }
                                             } restore{real};
                                             return handler_(m);
                                           });
  // Without a valid host no notifier is made, so pump is not connected to anything; valid and
  // error still answer, and setTitle does nothing.
  if (!host_->valid()) {
    Glb::WriteLog("Window bus: " + error(), 1);
    return;
  }
  notifier_ = new QSocketNotifier(host_->fd(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TMainBus::pump);
}

TMainBus::~TMainBus() = default;

bool TMainBus::valid() const { return host_ && host_->valid(); }

QString TMainBus::error() const { return QString::fromStdString(host_->error()); }

void TMainBus::setTitle(const QString& title) {
  if (valid()) host_->setTitle(title.toStdString());
}

void TMainBus::pump() {
  // A question asked while a message is handled runs a nested event loop;
  // the bus is not pumped again inside it.
  notifier_->setEnabled(false);
  host_->dispatchPending();
  notifier_->setEnabled(true);
}

bool BusWindowExists(const QString& title) {
  return wb::findWindow("", title.toStdString()).has_value();
}

bool PostToBusWindow(const QString& title, std::uint32_t msg, std::uint64_t wParam,
                     std::uint64_t lParam) {
  const auto window = wb::findWindow("", title.toStdString());
  return window && wb::postMessage(*window, msg, wParam, lParam);
}

int PostToProcessWindows(qint64 pid, std::uint32_t msg) {
  int posted = 0;
  // A window counts only if its post succeeded: three windows of the process with one failed post
  // give 2.
  for (const wb::WindowInfo& w : wb::enumWindows())
    if (w.pid == static_cast<pid_t>(pid) && wb::postMessage(w, msg, 0, 0)) ++posted;
  return posted;
}
