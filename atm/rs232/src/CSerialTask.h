#pragma once
// CSerialTask: the link task of a serial line, named by its parameter text
// and made by CreateTask as a child of the system task. Its own thread
// takes the frames to send (0x8193); its receiving task CRS232Task owns the
// port. Reports from the receiving task pass on to the parent. Not
// copyable. Thread: as for qCOS_Task; destroyed on its owner's thread.

#include <memory>

#include "CRS232Task.h"
#include "quelmar_os/qCOS_Task.h"

class CSerialTask : public qCOS_Task {
 public:
  // Throws the integer -1 when the receiving task cannot be made.
  CSerialTask(qCOS_Task* parent, const char* parameter);
  // Stops its own thread first, then the receiving task.
  ~CSerialTask() override;

  void qCOS_Task_OnStop() override;
  // Starts the receiving task once its own start has succeeded.
  int qCOS_Task_OnStart() override;
  unsigned long qCOS_Task_Call(std::uint32_t code, TaskWParam wParam, TaskLParam lParam) override;

  CRS232Task* receiver() const { return rs232_.get(); }

 private:
  std::unique_ptr<CRS232Task> rs232_;
};
