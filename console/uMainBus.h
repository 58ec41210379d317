#pragma once
// The main window on the window bus: other processes find it by class and
// title and post or send it window messages. The bus is pumped from the Qt
// event loop. While a sent message is handled its sender waits, so message
// boxes with only an OK button are shown after the answer has gone; a
// question is still asked at once. GUI thread.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform::windowbus {
class WindowHost;
struct Message;
}  // namespace platform::windowbus

class QSocketNotifier;

class TMainBus : public QObject {
 public:
  using Handler = std::function<std::int64_t(const platform::windowbus::Message&)>;

  TMainBus(const QString& className, const QString& title, Handler handler,
           QObject* parent = nullptr);
  ~TMainBus() override;

  bool valid() const;
  QString error() const;
  // SetWindowText: what lookups by title see.
  void setTitle(const QString& title);

 private:
  void pump();

  std::unique_ptr<platform::windowbus::WindowHost> host_;
  QSocketNotifier* notifier_ = nullptr;
  Handler handler_;
};

// True when a top-level window with this title exists on the bus.
bool BusWindowExists(const QString& title);
// Posts to the first top-level window with this title; false when none.
bool PostToBusWindow(const QString& title, std::uint32_t msg, std::uint64_t wParam,
                     std::uint64_t lParam);
// Posts msg to every window of the process; how many got it.
int PostToProcessWindows(qint64 pid, std::uint32_t msg);
