#pragma once
// Test link task: records what the system task posts to it instead of
// running a thread. It refuses posts until started, as a task without a
// thread does, and its start can be made to fail. Thread: the test's.

#include <cstdint>
#include <string>
#include <vector>

#include "quelmar_data/qCDATA_Comm.h"
#include "quelmar_os/qCOS_Task.h"

class RecorderTask : public qCOS_Task {
 public:
  RecorderTask(qCOS_Task* parent, const char* name) : qCOS_Task(parent, name) {}

  int qCOS_Task_Start(std::intptr_t, std::uint32_t, int) override {
    ++starts;
    if (!startOk) return 0;
    running = true;
    return 1;
  }
  int qCOS_Task_PutMsg(std::uint32_t code, TaskWParam wParam, TaskLParam lParam) override {
    if (!running) return 0;
    auto* object = reinterpret_cast<qCDATA_Comm*>(lParam);
    if (code == 0x8193 && object != nullptr) {
      frames.emplace_back(reinterpret_cast<const char*>(object->qCDATA_Comm_GetBuffer()),
                          object->qCDATA_Comm_GetLength());
      if (wParam == 1) qCDATA_Comm_Delete(object);
    }
    return 1;
  }

  std::vector<std::string> frames;
  int starts = 0;
  bool startOk = true;
  bool running = false;
};
