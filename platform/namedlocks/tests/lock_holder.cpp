// Holds a named lock for the tests that need a holder in another process.
//   lock_holder mutex <name> [uid]
//   lock_holder semaphore <name> <max> [uid]
// With a uid it first becomes that user. Says on stdout how taking the lock
// went ("owned", "exists <code>", "acquired", "busy", "error <code>"), then
// answers "release" on stdin with "released" (or "not released") and exits
// when stdin ends.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "namedlocks/NamedMutex.h"
#include "namedlocks/NamedSemaphore.h"

namespace {

void say(const std::string& text) { std::cout << text << std::endl; }

template <typename Lock>
int serve(Lock& lock) {
  for (std::string line; std::getline(std::cin, line);)
    if (line == "release") say(lock.release() ? "released" : "not released");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace platform::locks;
  if (argc < 3) return 64;
  const std::string kind = argv[1];
  const std::string name = argv[2];
  const int uidArg = kind == "mutex" ? 3 : 4;
  if (argc > uidArg && ::setuid(static_cast<uid_t>(std::atoi(argv[uidArg]))) != 0) return 65;
  if (kind == "mutex") {
    NamedMutex m = NamedMutex::create(name, true);
    if (!m.valid())
      say("error " + std::to_string(m.lastError()));
    else if (m.ownedByThisThread())
      say("owned");
    else
      say("exists " + std::to_string(m.lastError()));
    return serve(m);
  }
  if (kind == "semaphore" && argc >= 4) {
    const auto max = static_cast<std::uint32_t>(std::atoi(argv[3]));
    NamedSemaphore s = NamedSemaphore::create(name, max, max);
    if (!s.valid())
      say("error " + std::to_string(s.lastError()));
    else
      say(s.acquire(0) == WaitResult::acquired ? "acquired" : "busy");
    return serve(s);
  }
  return 64;
}
