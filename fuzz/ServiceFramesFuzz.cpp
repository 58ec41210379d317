// The service's system task given one frame from a link: the first byte
// picks the sender (VIDEO: its answers; HOST; NDC: hello and event records),
// the rest is the frame. The link tasks are recorded in process.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "CSystemTask.h"
#include "FuzzRoot.h"
#include "RecorderTask.h"
#include "quelmar_data/qCDATA_Comm.h"

namespace {

std::vector<std::unique_ptr<RecorderTask>> links;
std::unique_ptr<CSystemTask> task;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  useFuzzRoot();
  SystemTaskSeams seams;
  seams.createSubTask = [](CSystemTask& parent, const char* key) -> qCOS_Task* {
    links.push_back(std::make_unique<RecorderTask>(&parent, key));
    links.back()->running = true;
    return links.back().get();
  };
  task = std::make_unique<CSystemTask>("ZEL-SERVICE", seams);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size - 1 > qCDATA_Comm::kPayloadSize) return 0;
  const std::uint32_t sender = data[0] % 3;
  qCDATA_Comm* object = qCDATA_Comm_New(data + 1, static_cast<std::uint32_t>(size - 1));
  if (object == nullptr) return 0;
  // The handler frees the object.
  task->qCOS_Task_Call(kMsgFrame, sender, reinterpret_cast<TaskLParam>(object));
  task->qCOS_Task_Call(kMsgTick, 0, 0);
  for (auto& link : links) link->frames.clear();
  return 0;
}
