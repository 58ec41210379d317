/*
 * Sits between the owner of the link and the receiving task, passing frames to send down and
 * received frames up. The receiving task is made with this object but started only after this
 * task's own start, and message codes not handled here go to the base class.
 */
#include "CSerialTask.h"

#include "quelmar_data/qCDATA_Comm.h"
#include "threads/Threads.h"

CSerialTask::CSerialTask(qCOS_Task* parent, const char* parameter) : qCOS_Task(parent, parameter) {
  rs232_ = std::make_unique<CRS232Task>(this, parameter != nullptr ? parameter : "");
}

CSerialTask::~CSerialTask() {
  try {
    // Our thread sends through the receiving task: it ends first.
    qCOS_Task_Stop();
    rs232_.reset();
  } catch (...) {
  }
}

void CSerialTask::qCOS_Task_OnStop() { qCOS_Task::qCOS_Task_OnStop(); }

int CSerialTask::qCOS_Task_OnStart() {
  const int result = qCOS_Task::qCOS_Task_OnStart();
  if (result == 0) return 0;
  try {
    rs232_->qCOS_Task_Start(0, 0, 1);
  } catch (const platform::threads::ThreadExit&) {
    throw;
  } catch (...) {
  }
  return result;
}

unsigned long CSerialTask::qCOS_Task_Call(std::uint32_t code, TaskWParam wParam,
                                          TaskLParam lParam) {
  if (code == kRs232SendFrame) {
    try {
      // Blocks this thread until the frame is answered; wParam is the free flag, and the result of
      // the write goes no further.
      rs232_->Send(wParam, reinterpret_cast<qCDATA_Comm*>(lParam));
    } catch (const platform::threads::ThreadExit&) {
      throw;
    } catch (...) {
    }
    return 0;
  }
  if (code == kRs232Frame) {
    // A frame nobody takes is freed here, not lost with its object.
    qCOS_Task* parent = qCOS_Task_GetParent();
    if (parent == nullptr || parent->qCOS_Task_PutMsg(code, wParam, lParam) == 0)
      qCDATA_Comm_Delete(reinterpret_cast<qCDATA_Comm*>(lParam));
    return 0;
  }
  return qCOS_Task::qCOS_Task_Call(code, wParam, lParam);
}
