// crashprobe: a program of the ATM side that crashes on request, for the
// crash-dump tests. It links quelmar_os (and so quelmar_data), whose
// dumpers are in place before main.
//   crashprobe segv|abort|thread

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "quelmar_os/qCOS_Task.h"

namespace {

void fault() {
  // A write to an address that is never mapped. The address is read back
  // from a volatile, so the compiler cannot see it and warn of the write.
  volatile int* volatile bad = reinterpret_cast<volatile int*>(std::uintptr_t{16});
  *bad = 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Keeps quelmar_os a real dependency of this program.
  qCOS_Task task(nullptr, "CRASHPROBE");
  if (argc < 2) return 2;
  if (std::strcmp(argv[1], "segv") == 0) fault();
  if (std::strcmp(argv[1], "abort") == 0) std::abort();
  if (std::strcmp(argv[1], "thread") == 0) {
    std::thread t(fault);
    t.join();
  }
  return 3;
}
