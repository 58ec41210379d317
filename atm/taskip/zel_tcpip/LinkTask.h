#pragma once
// A TCP task of the zel_tcpip library that reports to the service: each
// frame read as 0x8196, its link coming up as 0x8198 and going down as
// 0x8199, once per change. A side's accepted connections report as the side
// (its object id, the side as the task). Thread: as qCCommTcp.

#include <atomic>

#include "quelmar_ip/qCCommTcp.h"

namespace zeltcpip {

inline constexpr std::uint32_t kSendFrame = 0x8193;
inline constexpr std::uint32_t kFrame = 0x8196;
inline constexpr std::uint32_t kLinkUp = 0x8198;
inline constexpr std::uint32_t kLinkDown = 0x8199;

class LinkTask : public qCCommTcp {
 public:
  // `side`: the task named in link reports (this task for a side itself).
  LinkTask(qCOS_Task* parent, const char* name, qCOS_Task* side);
  ~LinkTask() override;

  int qCCommTcp_OnRead(qCDATA_Comm* object) override;
  int qCCommTcp_OnConnect() override;
  void qCCommTcp_OnDisconnect() override;

 protected:
  // Posts to the parent, which passes it on to the service when it is a side.
  int report(std::uint32_t code, TaskLParam lParam);

 private:
  qCOS_Task* side_;
  std::atomic<bool> up_{false};
};

}  // namespace zeltcpip
