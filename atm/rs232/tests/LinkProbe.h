#pragma once
// Test parent of a serial link task: records what the link posts up (its
// frames as bytes, freeing their objects) and lets a test wait for it.
// Needs no thread of its own. Thread: posts from any; waits: the test's.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "quelmar_data/qCDATA_Comm.h"
#include "quelmar_os/qCOS_Task.h"

struct Posted {
  std::uint32_t code = 0;
  TaskWParam wParam = 0;
  TaskLParam lParam = 0;
  std::string frame;  // the bytes of a 0x8196 object
};

class LinkProbe : public qCOS_Task {
 public:
  LinkProbe() : qCOS_Task(nullptr, "PROBE") {}

  int qCOS_Task_PutMsg(std::uint32_t code, TaskWParam wParam, TaskLParam lParam) override {
    Posted p{code, wParam, lParam, {}};
    if (code == 0x8196) {
      auto* object = reinterpret_cast<qCDATA_Comm*>(lParam);
      p.frame.assign(reinterpret_cast<const char*>(object->qCDATA_Comm_GetBuffer()),
                     object->qCDATA_Comm_GetLength());
      qCDATA_Comm_Delete(object);
    } else {
      TaskDropMessage(code, wParam, lParam);
    }
    {
      std::scoped_lock lock(mutex_);
      posted_.push_back(p);
      taken_.push_back(false);
    }
    changed_.notify_all();
    return 1;
  }

  // The first post with this code not taken yet; false when none comes
  // within timeoutMs.
  bool next(std::uint32_t code, Posted& out, int timeoutMs = 10000) {
    std::unique_lock lock(mutex_);
    std::size_t at = 0;
    auto find = [&] {
      for (at = 0; at < posted_.size(); ++at)
        if (posted_[at].code == code && !taken_[at]) return true;
      return false;
    };
    if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), find)) return false;
    taken_[at] = true;
    out = posted_[at];
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Posted> posted_;  // guarded by mutex_
  std::vector<bool> taken_;     // guarded by mutex_
};
