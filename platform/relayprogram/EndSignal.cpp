#include "relayprogram/EndSignal.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <initializer_list>

namespace platform::relayprogram {

EndSignal::EndSignal() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, s);
  // Held back, they wait for the loop instead of killing the program at once.
  if (::sigprocmask(SIG_BLOCK, &ending, nullptr) != 0) return;
  fd_ = ::signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK);
}

EndSignal::~EndSignal() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform::relayprogram
