// A message filter for the plug-in tests. The parameter is "<mode>|<journal
// file>"; each call appends a line to the journal. Modes: "plain" (one
// instance per direction), "refuse-out" (no outgoing instance), "shared"
// (the second direction gets the first one's instance). Instances come from
// a fixed pool, so a library freed without "STOPTASK" leaks nothing.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Instance {
  int id;
  std::string journal;
};

Instance gPool[16];
int gMade = 0;

int idOf(std::intptr_t instance) {
  return instance != 0 ? reinterpret_cast<Instance*>(instance)->id : 0;
}

void note(const std::string& journal, const std::string& line) {
  if (FILE* f = std::fopen(journal.c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

int pass(std::intptr_t instance, char tag, const void* input, std::uint32_t length, void* output,
         std::uint32_t* outLength, void* task) {
  auto* self = reinterpret_cast<Instance*>(instance);
  char head[32];
  const int n = std::snprintf(head, sizeof head, "%c%d:", tag, self->id);
  std::memcpy(output, head, static_cast<std::size_t>(n));
  std::memcpy(static_cast<char*>(output) + n, input, length);
  *outLength = static_cast<std::uint32_t>(n) + length;
  char line[96];
  std::snprintf(line, sizeof line, "%s %d %p", tag == 'O' ? "OUT" : "IN", self->id, task);
  note(self->journal, line);
  return 1;
}

}  // namespace

extern "C" {

std::intptr_t INITTASK(std::uint32_t index, std::intptr_t other, const char* parameter,
                       std::uint32_t direction, void* task) {
  const std::string text = parameter != nullptr ? parameter : "";
  const std::size_t bar = text.find('|');
  const std::string mode = text.substr(0, bar);
  const std::string journal = bar == std::string::npos ? "" : text.substr(bar + 1);
  char line[128];
  std::snprintf(line, sizeof line, "INIT %u %d %u %p", index, idOf(other), direction, task);
  note(journal, line);
  if (mode == "refuse-out" && direction == 1) return 0;
  if (mode == "shared" && other != 0) return other;
  if (gMade == 16) return 0;
  Instance& made = gPool[gMade];
  made.id = ++gMade;
  made.journal = journal;
  return reinterpret_cast<std::intptr_t>(&made);
}

#ifndef FILTER_WITHOUT_STOP
void STOPTASK(std::intptr_t instance, std::uint32_t direction, void* task) {
  char line[96];
  std::snprintf(line, sizeof line, "STOP %d %u %p", idOf(instance), direction, task);
  note(reinterpret_cast<Instance*>(instance)->journal, line);
}
#endif

int OUTTASK(std::intptr_t instance, const void* input, std::uint32_t length, void* output,
            std::uint32_t* outLength, void* task) {
  return pass(instance, 'O', input, length, output, outLength, task);
}

int INTASK(std::intptr_t instance, const void* input, std::uint32_t length, void* output,
           std::uint32_t* outLength, void* task) {
  return pass(instance, 'I', input, length, output, outLength, task);
}

}  // extern "C"
