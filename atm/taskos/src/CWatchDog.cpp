#include "quelmar_os/CWatchDog.h"

#include "threads/Event.h"
#include "threads/Threads.h"

CWatchDog::CWatchDog(std::uint32_t code, std::uint32_t param, std::uint32_t periodMs,
                     qCOS_Task* parent)
    : qCOS_Task(parent, "WATCHDOG"), period_(periodMs), code_(code), param_(param) {
  if (!qCOS_Task_CreateStopEvent()) throw -1;
}

CWatchDog::~CWatchDog() {
  // The thread reads this object's fields: it ends before they go.
  try {
    qCOS_Task_Stop();
  } catch (...) {
  }
}

int CWatchDog::qCOS_Task_Load(std::uint32_t stackSize) {
  try {
    return loadThread(&WatchDogThread, stackSize);
  } catch (...) {
    return 0;
  }
}

std::uint32_t WatchDogThread(qCOS_Task* task) {
  auto* dog = static_cast<CWatchDog*>(task);
  try {
    qCOS_Task* parent = dog->qCOS_Task_GetParent();
    platform::threads::Event* stop = dog->GetHandle();
    const std::uint32_t sleep = dog->GetSleep();
    const std::uint32_t msg = dog->GetMsg();
    const auto param = static_cast<TaskLParam>(dog->GetParam());
    const CWatchDog::Wait& wait = dog->waitRoutine();
    const auto stopped = [&] { return wait ? wait(*stop, sleep) : stop->wait(sleep); };
    while (!stopped()) {
      // A watchdog made without a parent ticks for nobody.
      if (parent != nullptr) parent->qCOS_Task_PutMsg(msg, 0, param);
    }
  } catch (const platform::threads::ThreadExit&) {
    throw;
  } catch (...) {
    // Ends in the clean-up all the same.
  }
  TaskCleanUp(dog);
  return 0;
}
