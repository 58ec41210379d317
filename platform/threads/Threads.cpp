#include "threads/Threads.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "lasterror/LastError.h"
#include "threads/BriefLock.h"

namespace platform::threads {

namespace {

constexpr std::uint32_t kWmQuit = 0x0012;

// A thread's queue. Posters append to `pending` under the lock; the owner
// takes the whole of it at once (a swap) and hands the messages out one by
// one without the lock, so posters and the owner rarely meet on it. A poster
// wakes the owner only when it sleeps, and after letting go of the lock.
struct Queue {
  std::mutex mutex;
  std::condition_variable ready;
  std::vector<Message> pending;  // guarded by mutex
  bool closed = false;           // guarded by mutex
  bool sleeping = false;         // guarded by mutex: the owner waits on `ready`
  // The owner's thread only: the messages taken, and the next to hand out.
  // On a cache line of its own, away from what the posters write.
  alignas(64) std::vector<Message> taken;
  std::size_t next = 0;
};

// The live queues by thread id.
class QueueTable {
 public:
  void add(std::uint32_t id, std::shared_ptr<Queue> queue) {
    std::scoped_lock lock(mutex_);
    queues_[id] = std::move(queue);
  }
  void remove(std::uint32_t id) {
    std::scoped_lock lock(mutex_);
    queues_.erase(id);
  }
  std::shared_ptr<Queue> find(std::uint32_t id) {
    std::scoped_lock lock(mutex_);
    auto it = queues_.find(id);
    return it != queues_.end() ? it->second : nullptr;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::uint32_t, std::shared_ptr<Queue>> queues_;  // guarded by mutex_
};

QueueTable& table() {
  static QueueTable* queues = new QueueTable;  // never destroyed: threads may post at exit
  return *queues;
}

// The queues the calling thread posted to last, by thread id. Ids are never
// reused, so a queue found for an id stays that thread's queue; once the
// thread has ended its queue is closed and the post fails as it would
// without a queue. Spares the table's lock on every post.
struct KnownQueue {
  std::uint32_t id = 0;
  std::shared_ptr<Queue> queue;
};
constexpr std::size_t kKnownQueues = 8;
// Set once the calling thread's cache is gone (a post from a destructor at
// the thread's or the process's end then asks the table).
thread_local bool tKnownGone = false;
struct KnownQueues {
  std::array<KnownQueue, kKnownQueues> slots;
  ~KnownQueues() { tKnownGone = true; }
};
thread_local KnownQueues tKnown;

KnownQueue& knownQueue(std::uint32_t id) {
  KnownQueue& known = tKnown.slots[(id / 4) % kKnownQueues];
  if (known.id != id || known.queue == nullptr) {
    known.queue = table().find(id);
    known.id = known.queue != nullptr ? id : 0;
  }
  return known;
}

// Windows thread ids are multiples of 4 and never 0.
std::atomic<std::uint32_t> gNextId{4};

thread_local std::uint32_t tId = 0;
thread_local std::shared_ptr<Queue> tQueue;

// Threads whose owner let go of them on the thread itself: joined by the
// next owner that can (a thread cannot join itself, and none is detached).
std::mutex gOrphansMutex;
std::vector<std::thread> gOrphans;  // guarded by gOrphansMutex

void joinOrphans() {
  std::vector<std::thread> done;
  {
    std::scoped_lock lock(gOrphansMutex);
    for (auto it = gOrphans.begin(); it != gOrphans.end();) {
      if (it->get_id() != std::this_thread::get_id()) {
        done.push_back(std::move(*it));
        it = gOrphans.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (std::thread& t : done) t.join();
}

bool waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::uint32_t ms,
               const std::function<bool()>& done) {
  if (ms == kInfinite) {
    cv.wait(lock, done);
    return true;
  }
  return cv.wait_for(lock, std::chrono::milliseconds(ms), done);
}

}  // namespace

struct Thread::State {
  enum class Run { kSuspended, kRunning, kCancelled };
  mutable std::mutex mutex;
  std::condition_variable changed;
  Run run = Run::kSuspended;              // guarded by mutex
  bool ended = false;                     // guarded by mutex
  std::uint32_t exitCode = kStillActive;  // guarded by mutex
};

void exitThread(std::uint32_t code) { throw ThreadExit(code); }

std::unique_ptr<Thread> Thread::create(Procedure procedure, bool suspended, DropHandler dropped) {
  joinOrphans();
  std::unique_ptr<Thread> self(new Thread);
  self->id_ = gNextId.fetch_add(4);
  self->state_ = std::make_shared<State>();
  auto queue = std::make_shared<Queue>();
  // The queue exists before the thread does, so that a post right after the
  // creation of a suspended thread is kept.
  table().add(self->id_, queue);
  if (!suspended) self->state_->run = State::Run::kRunning;
  try {
    self->thread_ = std::thread(
        [id = self->id_, state = self->state_, queue, proc = std::move(procedure), dropped]() {
          tId = id;
          tQueue = queue;
          bool run = false;
          {
            std::unique_lock lock(state->mutex);
            state->changed.wait(lock, [&] { return state->run != State::Run::kSuspended; });
            run = state->run == State::Run::kRunning;
          }
          std::uint32_t code = 0;
          if (run) {
            try {
              code = proc();
            } catch (const ThreadExit& e) {
              code = e.code();
            } catch (...) {
              // The thread's top: nothing goes further.
              code = 0;
            }
          }
          table().remove(id);
          std::vector<Message> left;
          {
            std::scoped_lock lock(queue->mutex);
            queue->closed = true;
            left.swap(queue->pending);
          }
          tQueue.reset();
          if (dropped != nullptr) {
            // Taken but not handed out yet, then still queued: in the order posted.
            for (std::size_t i = queue->next; i < queue->taken.size(); ++i) {
              if (queue->taken[i].code != kWmQuit) dropped(queue->taken[i]);
            }
            for (const Message& m : left) {
              if (m.code != kWmQuit) dropped(m);
            }
          }
          queue->taken = {};
          queue->next = 0;
          std::scoped_lock lock(state->mutex);
          state->ended = true;
          state->exitCode = code;
          state->changed.notify_all();
        });
  } catch (...) {
    table().remove(self->id_);
    return nullptr;
  }
  return self;
}

Thread::~Thread() {
  cancel();
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    std::scoped_lock lock(gOrphansMutex);
    gOrphans.push_back(std::move(thread_));
    return;
  }
  thread_.join();
}

bool Thread::resume() {
  std::scoped_lock lock(state_->mutex);
  if (state_->run != State::Run::kSuspended) return false;
  state_->run = State::Run::kRunning;
  state_->changed.notify_all();
  return true;
}

bool Thread::cancel() {
  std::scoped_lock lock(state_->mutex);
  if (state_->run != State::Run::kSuspended) return false;
  state_->run = State::Run::kCancelled;
  state_->changed.notify_all();
  return true;
}

bool Thread::suspended() const {
  std::scoped_lock lock(state_->mutex);
  return state_->run == State::Run::kSuspended;
}

bool Thread::wait(std::uint32_t ms) const {
  std::unique_lock lock(state_->mutex);
  return waitUntil(state_->changed, lock, ms, [this] { return state_->ended; });
}

std::uint32_t Thread::exitCode() const {
  std::scoped_lock lock(state_->mutex);
  return state_->exitCode;
}

bool Thread::isCurrent() const { return tId != 0 && tId == id_; }

bool postThreadMessage(std::uint32_t threadId, std::uint32_t code, std::uintptr_t wParam,
                       std::intptr_t lParam) {
  KnownQueue* known = nullptr;
  std::shared_ptr<Queue> held;
  Queue* queue = nullptr;
  if (!tKnownGone) {
    known = &knownQueue(threadId);
    queue = known->queue.get();
  } else {
    held = table().find(threadId);
    queue = held.get();
  }
  if (queue != nullptr) {
    Queue& q = *queue;
    bool posted = false;
    bool wake = false;
    {
      BriefLock lock(q.mutex);
      if (!q.closed) {
        q.pending.push_back(Message{code, wParam, lParam, tId});
        posted = true;
        wake = q.sleeping;
        q.sleeping = false;
      }
    }
    if (posted) {
      // Outside the lock, so that the woken owner does not wait for it.
      if (wake) q.ready.notify_one();
      return true;
    }
    if (known != nullptr) *known = {};  // its thread has ended: the queue can go
  }
  lasterror::setLastError(kErrorInvalidThreadId);
  return false;
}

int getMessage(Message& out) {
  if (!tQueue) return -1;
  Queue& q = *tQueue;
  if (q.next == q.taken.size()) {
    q.taken.clear();
    q.next = 0;
    std::unique_lock lock(q.mutex);
    while (q.pending.empty()) {
      q.sleeping = true;
      q.ready.wait(lock);
    }
    q.sleeping = false;
    q.taken.swap(q.pending);
  }
  out = q.taken[q.next++];
  return out.code == kWmQuit ? 0 : 1;
}

void postQuitMessage(std::uint32_t exitCode) {
  if (!tQueue) return;
  // The owner posts to itself: it is awake.
  std::scoped_lock lock(tQueue->mutex);
  tQueue->pending.push_back(Message{kWmQuit, exitCode, 0, tId});
}

std::uint32_t currentThreadId() { return tId; }

}  // namespace platform::threads
