// Writes event-log entries for the tests that append from several processes.
//   eventlog_writer <source> <tag> <count> <threads>
// Waits until its stdin ends (so that all writers start together), then each
// thread reports <count> entries with strings {tag, thread, sequence, filler}.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "eventlog/EventLog.h"

int main(int argc, char** argv) {
  if (argc != 5) return 64;
  const std::string source = argv[1];
  const std::string tag = argv[2];
  const int count = std::atoi(argv[3]);
  const int threads = std::atoi(argv[4]);
  char buf[64];
  while (read(0, buf, sizeof buf) > 0) {
  }
  std::vector<std::thread> workers;
  std::vector<int> failures(static_cast<std::size_t>(threads), 0);
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < count; ++i) {
        // Lines of a few kilobytes, longer than a pipe's atomic write.
        const std::string filler(static_cast<std::size_t>(1000 + (i * 37) % 3000), 'a' + t % 26);
        const auto r = platform::eventlog::reportEvent(
            source, platform::eventlog::EVENTLOG_INFORMATION_TYPE, 1, 100,
            {tag, std::to_string(t), std::to_string(i), filler});
        if (!r.ok) ++failures[static_cast<std::size_t>(t)];
      }
    });
  }
  for (std::thread& w : workers) w.join();
  for (int f : failures)
    if (f != 0) return 1;
  return 0;
}
