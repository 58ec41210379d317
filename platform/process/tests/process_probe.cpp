// A small program the process tests start.
//   process_probe record <file> [args...]  writes its working folder, the
//                                          variable ZRN_PROBE and its
//                                          arguments to <file>, each ended by '\0'
//   process_probe exit <code>              exits with <code>
//   process_probe block                    says "ready" on stdout, then reads
//                                          stdin until it ends
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "record") == 0) {
    std::FILE* f = std::fopen(argv[2], "wb");
    if (f == nullptr) return 2;
    char cwd[4096] = {};
    if (getcwd(cwd, sizeof cwd) == nullptr) return 3;
    const char* probe = std::getenv("ZRN_PROBE");
    std::fwrite(cwd, 1, std::strlen(cwd) + 1, f);
    std::string env = probe != nullptr ? probe : "(unset)";
    std::fwrite(env.c_str(), 1, env.size() + 1, f);
    for (int i = 3; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, f);
    return std::fclose(f) == 0 ? 0 : 4;
  }
  if (argc == 3 && std::strcmp(argv[1], "exit") == 0) return std::atoi(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "block") == 0) {
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    char buf[256];
    while (read(0, buf, sizeof buf) > 0) {
    }
    return 0;
  }
  return 64;
}
