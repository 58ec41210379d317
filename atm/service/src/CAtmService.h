#pragma once
// CAtmService: the one service object of zelservice, on the service
// wrapper. It owns the system task; the wrapper's run hook starts the
// task's thread and its halt hook stops it, once. Owned by main through the
// global pointer that the entry points use. Threads: the hooks on the
// wrapper's threads; they only start or stop the system task.

#include <memory>

#include "CSystemTask.h"
#include "ntservice/qCOS_NTService.h"

// The service's name and display name.
inline constexpr const char* kServiceName = "ZEL-SERVICE";

class CAtmService : public qCOS_NTService {
 public:
  // Throws the integer -1 when the system task cannot be built.
  explicit CAtmService(void* module, SystemTaskSeams seams = {});
  ~CAtmService() override;

  void OnRun() override;
  void OnHalt() override;

  CSystemTask* systemTask() const { return systemTask_.get(); }
  // The end of the process: stops the system task (as the halt hook does)
  // and its children's threads, and keeps its memory until the process
  // ends, because a task library's link may still post to it from a thread
  // of its own; such posts are refused. Thread: main, once the wrapper
  // has returned.
  void retireSystemTask();

 private:
  bool halted_ = false;
  std::unique_ptr<CSystemTask> systemTask_;
};

// The one service object, for the entry points.
extern CAtmService* g_service;

void ServiceMainEntry(unsigned long argc, char** argv);
void ServiceCtrlEntry(unsigned long code);
int ControlBreakEntry(unsigned long type);
