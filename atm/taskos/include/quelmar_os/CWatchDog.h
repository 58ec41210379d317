#pragma once
// CWatchDog: a task named "WATCHDOG" whose thread posts one fixed message
// (code, wParam 0, lParam the parameter) to its parent every period, until
// its stop event is set. Must be created with a parent, which outlives it.
// The period, code and parameter never change after construction.
// Threads as for qCOS_Task.

#include <cstdint>
#include <functional>

#include "quelmar_os/qCOS_Task.h"

class CWatchDog : public qCOS_Task {
 public:
  // Throws the integer -1 when the stop event cannot be made.
  CWatchDog(std::uint32_t code, std::uint32_t param, std::uint32_t periodMs, qCOS_Task* parent);
  ~CWatchDog() override;

  int qCOS_Task_Load(std::uint32_t stackSize) override;

  std::uint32_t GetSleep() const { return period_; }
  std::uint32_t GetMsg() const { return code_; }
  std::uint32_t GetParam() const { return param_; }
  platform::threads::Event* GetHandle() const { return qCOS_Task_StopEvent(); }

  // The wait for the stop event between two posts: true when it was set.
  using Wait = std::function<bool(platform::threads::Event& stop, std::uint32_t ms)>;
  // Replaces the real wait (tests count the waits instead of timing them).
  // Thread: the owner's, before the start.
  void setWait(Wait wait) { wait_ = std::move(wait); }
  const Wait& waitRoutine() const { return wait_; }

 private:
  std::uint32_t period_;
  std::uint32_t code_;
  std::uint32_t param_;
  Wait wait_;
};

// The watchdog's thread procedure.
std::uint32_t WatchDogThread(qCOS_Task* watchdog);
