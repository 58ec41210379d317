#pragma once
// The outside programs' stand-ins end on a signal the way they end on their
// close message: SIGTERM, SIGINT and SIGHUP are held back from the process
// and arrive on a descriptor that the program's loop polls, so the program
// leaves its loop and removes its window. For a program's main thread,
// before it starts other threads. Owns its descriptor; Thread: owner.

namespace platform::relayprogram {

class EndSignal {
 public:
  EndSignal();
  ~EndSignal();
  EndSignal(const EndSignal&) = delete;
  EndSignal& operator=(const EndSignal&) = delete;

  bool valid() const { return fd_ >= 0; }
  // Readable once an ending signal has come.
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace platform::relayprogram
