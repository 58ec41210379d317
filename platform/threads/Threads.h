#pragma once
// Threads with a Windows-style message queue each (CreateThread,
// PostThreadMessage, GetMessage, PostQuitMessage, ExitThread). A thread's
// queue exists from the moment the thread is created (also while it is held
// suspended) until its procedure has ended; a post to a thread without a live
// queue fails at once with ERROR_INVALID_THREAD_ID. The thread takes one
// message at a time, in the order posted. Messages still queued when a
// thread ends go to its drop handler, so that the objects they carry are
// freed. "End this thread now" is the exception ThreadExit: every catch-all
// on such a thread must rethrow it. Thread: any, except where noted.

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace platform::threads {

inline constexpr std::uint32_t kStillActive = 259;
inline constexpr std::uint32_t kErrorInvalidThreadId = 1444;
inline constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

// One queued message. `sender` is the id of the posting thread when it was
// made here, else 0.
struct Message {
  std::uint32_t code = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
  std::uint32_t sender = 0;
};

// Thrown to end the calling thread at once with an exit code. Deliberately
// not derived from std::exception, so that handlers for those let it pass.
class ThreadExit {
 public:
  explicit ThreadExit(std::uint32_t code) : code_(code) {}
  std::uint32_t code() const { return code_; }

 private:
  std::uint32_t code_;
};

// Ends the calling thread (ExitThread): throws ThreadExit.
[[noreturn]] void exitThread(std::uint32_t code);

using DropHandler = void (*)(const Message&);

// One thread and its queue. The owner keeps it in a unique_ptr; destroying
// it waits for the thread to end (a thread never resumed is cancelled), so a
// thread never outlives what it uses. Not copyable.
class Thread {
 public:
  using Procedure = std::function<std::uint32_t()>;

  // Creates the thread and its queue. A suspended thread runs its procedure
  // only after resume(). Null when no thread can be made.
  static std::unique_ptr<Thread> create(Procedure procedure, bool suspended,
                                        DropHandler dropped = nullptr);
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  std::uint32_t id() const { return id_; }
  // Lets a suspended thread run; false when it was not suspended.
  bool resume();
  // A thread that has not been resumed ends without running its procedure;
  // false when it was already running or ended.
  bool cancel();
  bool suspended() const;
  // Waits up to ms milliseconds (kInfinite: for ever); true when the thread
  // has ended.
  bool wait(std::uint32_t ms) const;
  // kStillActive while the thread runs.
  std::uint32_t exitCode() const;
  // True on the thread itself.
  bool isCurrent() const;

 private:
  struct State;
  Thread() = default;

  std::uint32_t id_ = 0;
  std::shared_ptr<State> state_;
  std::thread thread_;
};

// Posts to the queue of a thread made here. False (last error
// ERROR_INVALID_THREAD_ID) when the thread has no live queue.
bool postThreadMessage(std::uint32_t threadId, std::uint32_t code, std::uintptr_t wParam,
                       std::intptr_t lParam);
// Waits for the calling thread's next message: 1 with a message, 0 when it
// took the quit message, -1 when the calling thread has no queue.
// Thread: the queue's own.
int getMessage(Message& out);
// Queues the quit message for the calling thread (taken after the messages
// already queued). Thread: the queue's own.
void postQuitMessage(std::uint32_t exitCode);
// The id of the calling thread when it was made here, else 0.
std::uint32_t currentThreadId();

}  // namespace platform::threads
