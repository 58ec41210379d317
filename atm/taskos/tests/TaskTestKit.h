#pragma once
// Test helpers: a task that records what reaches it (messages, its
// children's lifecycle calls) and lets the test wait for it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "quelmar_data/qCDATA_Comm.h"
#include "quelmar_os/qCOS_SysLog.h"
#include "quelmar_os/qCOS_Task.h"

namespace taskos_test {

constexpr auto kPatience = std::chrono::seconds(20);

struct Seen {
  std::uint32_t code;
  TaskWParam wParam;
  TaskLParam lParam;
  std::string text;  // an error report's or log record's text
};

class Recorder : public qCOS_Task {
 public:
  Recorder(qCOS_Task* parent, const char* name) : qCOS_Task(parent, name) {}
  ~Recorder() override { qCOS_Task_Stop(); }

  unsigned long qCOS_Task_Call(std::uint32_t code, TaskWParam w, TaskLParam l) override {
    Seen seen{code, w, l, {}};
    if (code == qCOS_MSG_ERROR) {
      auto* report = reinterpret_cast<qCDATA_Comm*>(l);
      seen.text = reinterpret_cast<const char*>(report->qCDATA_Comm_GetBuffer());
      qCDATA_Comm_Delete(report);
    } else if (code == qCOS_MSG_SYSLOG) {
      auto* record = reinterpret_cast<qtCOS_SysRecord*>(l);
      seen.text = record->text;
      seen.wParam = record->kind;
      qCOS_SysLog::freeRecord(record);
    }
    if (onMessage) onMessage(code, w, l);
    // Noted once handled, so that a test that waits for a release sees the
    // child already unlinked.
    if (code == qCOS_MSG_STOP || code == qCOS_MSG_RELEASED) {
      const unsigned long result = qCOS_Task::qCOS_Task_Call(code, w, l);
      note(seen);
      return result;
    }
    note(seen);
    return 1;
  }
  int qCOS_Task_OnStarting(qCOS_Task* t) override {
    event("starting " + std::string(t->qCOS_Task_GetName()));
    return refuse ? 0 : 1;
  }
  void qCOS_Task_OnStarted(qCOS_Task* t, int ok) override {
    event("started " + std::string(t->qCOS_Task_GetName()) + " " + std::to_string(ok));
  }
  int qCOS_Task_OnStopping(qCOS_Task* t) override {
    event("stopping " + std::string(t->qCOS_Task_GetName()));
    return refuse ? 0 : 1;
  }
  void qCOS_Task_OnStopped(qCOS_Task* t, int ok) override {
    event("stopped " + std::string(t->qCOS_Task_GetName()) + " " + std::to_string(ok));
  }

  // Waits until `done` holds for what was seen.
  bool waitFor(const std::function<bool(const std::vector<Seen>&)>& done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return done(seen_); });
  }
  bool waitForCount(std::uint32_t code, std::size_t n) {
    return waitFor([&](const std::vector<Seen>& all) { return count(all, code) >= n; });
  }
  static std::size_t count(const std::vector<Seen>& all, std::uint32_t code) {
    std::size_t n = 0;
    for (const Seen& s : all) n += s.code == code ? 1 : 0;
    return n;
  }
  std::vector<Seen> seen() {
    std::scoped_lock lock(mutex_);
    return seen_;
  }
  std::vector<std::string> events() {
    std::scoped_lock lock(mutex_);
    return events_;
  }

  bool refuse = false;
  std::function<void(std::uint32_t, TaskWParam, TaskLParam)> onMessage;

 private:
  void note(const Seen& s) {
    std::scoped_lock lock(mutex_);
    seen_.push_back(s);
    changed_.notify_all();
  }
  void event(const std::string& e) {
    std::scoped_lock lock(mutex_);
    events_.push_back(e);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Seen> seen_;           // guarded by mutex_
  std::vector<std::string> events_;  // guarded by mutex_
};

}  // namespace taskos_test
