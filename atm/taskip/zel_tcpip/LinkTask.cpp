/*
 * Turns the TCP hooks into messages posted to the parent under side_'s object id. Frames travel as
 * pointers. Link changes pass through up_, so a repeated connect, or a disconnect without one,
 * posts nothing.
 */
#include "LinkTask.h"

namespace zeltcpip {

LinkTask::LinkTask(qCOS_Task* parent, const char* name, qCOS_Task* side)
    : qCCommTcp(parent, name), side_(side != nullptr ? side : this) {}

LinkTask::~LinkTask() {
  // The hooks above run on the thread: it ends while they are still ours.
  qCOS_Task_Stop();
  waitForThread();
}

int LinkTask::report(std::uint32_t code, TaskLParam lParam) {
  qCOS_Task* parent = qCOS_Task_GetParent();
  return parent != nullptr ? parent->qCOS_Task_PutMsg(code, side_->qCOS_Task_GetObjId(), lParam)
                           : 0;
}

int LinkTask::qCCommTcp_OnRead(qCDATA_Comm* object) {
  // Ownership passes on only when the post returns 1; without a parent report gives 0 and the
  // frame is freed here.
  if (report(kFrame, reinterpret_cast<TaskLParam>(object)) != 1) qCDATA_Comm_Delete(object);
  return 1;
}

int LinkTask::qCCommTcp_OnConnect() {
  qCCommTcp::qCCommTcp_OnConnect();
  if (!up_.exchange(true)) report(kLinkUp, reinterpret_cast<TaskLParam>(side_));
  return 1;
}

void LinkTask::qCCommTcp_OnDisconnect() {
  qCCommTcp::qCCommTcp_OnDisconnect();
  if (up_.exchange(false)) report(kLinkDown, reinterpret_cast<TaskLParam>(side_));
}

}  // namespace zeltcpip
