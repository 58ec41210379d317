#include "CAtmService.h"

#include <new>
#include <vector>

CAtmService* g_service = nullptr;

namespace {

// Retired system tasks; never destroyed: threads of task libraries may post
// to them until the process has ended.
std::vector<std::unique_ptr<CSystemTask>>& retiredTasks() {
  static auto* tasks = new std::vector<std::unique_ptr<CSystemTask>>;
  return *tasks;
}

}  // namespace

void ServiceMainEntry(unsigned long argc, char** argv) {
  if (g_service != nullptr) g_service->qCOS_NTS_ServiceMain(argc, argv);
}

void ServiceCtrlEntry(unsigned long code) {
  if (g_service != nullptr) g_service->qCOS_NTS_ServiceCtrl(code);
}

int ControlBreakEntry(unsigned long type) {
  return g_service != nullptr ? g_service->qCOS_NTS_ControlBreak(type) : 0;
}

CAtmService::CAtmService(void* module, SystemTaskSeams seams)
    : qCOS_NTService(module, 1, 101, kServiceName, kServiceName, &ServiceMainEntry,
                     &ControlBreakEntry, &ServiceCtrlEntry) {
  try {
    systemTask_ = std::make_unique<CSystemTask>("ZEL-SERVICE", std::move(seams));
  } catch (const std::bad_alloc&) {
    qCOS_NTS_EventLog("No memory", "System task");
    throw -1;
  } catch (...) {
    throw -1;
  }
}

CAtmService::~CAtmService() = default;

void CAtmService::OnRun() {
  try {
    systemTask_->qCOS_Task_Start(0, 0, 1);
  } catch (...) {
  }
}

void CAtmService::retireSystemTask() {
  if (systemTask_ == nullptr) return;
  try {
    OnHalt();
    systemTask_->stopChildThreads();
    retiredTasks().push_back(std::move(systemTask_));
  } catch (...) {
    // Kept all the same: a task that may still be posted to is never freed.
    (void)systemTask_.release();
  }
}

void CAtmService::OnHalt() {
  if (halted_) return;
  try {
    systemTask_->qCOS_Task_Stop();
  } catch (...) {
  }
  halted_ = true;
}
