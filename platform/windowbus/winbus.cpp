// winbus: the window bus from the command line, for scripts and the demo.
//   winbus list
//   winbus post --title T [--class C] CODE [WPARAM [LPARAM]]
//   winbus send --title T [--class C] CODE [WPARAM [LPARAM]]
//   winbus copydata --title T [--class C] --data N TEXT
// Numbers are decimal or 0x hex. Exit 0 on success, 1 with a message when
// it fails, 2 with the usage on a bad argument (--help: the usage, exit 0).
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "windowbus/WindowBus.h"

namespace {

using namespace platform::windowbus;

constexpr std::uint32_t kSendTimeoutMs = 5000;

int fail(const std::string& text) {
  std::cerr << "winbus: " << text << "\n";
  return 1;
}

constexpr const char* kUsage =
    "usage: winbus list\n"
    "       winbus post --title T [--class C] CODE [WPARAM [LPARAM]]\n"
    "       winbus send --title T [--class C] CODE [WPARAM [LPARAM]]\n"
    "       winbus copydata --title T [--class C] --data N TEXT\n"
    "Lists the windows on the window bus, posts or sends a window message to the\n"
    "one with title T (and class C), or sends it a copy-data message with code N\n"
    "and TEXT. Numbers are decimal or 0x hex. The bus is the stand-in machine's,\n"
    "under $STANDIN_ROOT (~/.standin-root).";

// A bad argument: why, then the usage.
int usage(const std::string& why) {
  std::cerr << "winbus: " << why << "\n" << kUsage << "\n";
  return 2;
}

std::optional<std::uint64_t> number(const std::string& s) {
  if (s.empty()) return std::nullopt;
  const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  std::size_t used = 0;
  try {
    const std::uint64_t v = std::stoull(hex ? s.substr(2) : s, &used, hex ? 16 : 10);
    if (used != s.size() - (hex ? 2 : 0) || s[hex ? 2 : 0] == '-') return std::nullopt;
    return v;
  } catch (...) {
    return std::nullopt;
  }
}

struct Target {
  std::string title;
  std::string className;
  std::optional<std::uint64_t> data;
  std::vector<std::string> rest;
};

bool parse(int argc, char** argv, Target& t, std::string& error) {
  bool haveTitle = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a != "--title" && a != "--class" && a != "--data") || i + 1 == argc) {
      t.rest.push_back(a);
      continue;
    }
    const std::string v = argv[++i];
    if (a == "--title") {
      t.title = v;
      haveTitle = true;
    } else if (a == "--class") {
      t.className = v;
    } else if (t.data = number(v); !t.data) {
      error = "not a number: " + v;
      return false;
    }
  }
  if (!haveTitle) error = "--title is required";
  return haveTitle;
}

int list() {
  for (const WindowInfo& w : enumWindows())
    std::cout << w.className << "\t" << w.title << "\t" << w.pid << "\t" << w.threadId << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage("no command given");
  const std::string command = argv[1];
  if (command == "--help" || command == "-h") {
    std::cout << kUsage << "\n";
    return 0;
  }
  if (command == "list") return argc == 2 ? list() : usage("list takes no arguments");
  if (command != "post" && command != "send" && command != "copydata")
    return usage("unknown command " + command);
  Target t;
  std::string error;
  if (!parse(argc, argv, t, error)) return usage(error);
  // Every argument is checked before the window is looked for.
  std::uint64_t values[3] = {0, 0, 0};
  if (command == "copydata") {
    if (!t.data || t.rest.size() != 1) return usage("copydata takes --data N and one TEXT");
  } else {
    if (t.data || t.rest.empty() || t.rest.size() > 3)
      return usage(command + " takes CODE [WPARAM [LPARAM]]");
    for (std::size_t i = 0; i < t.rest.size(); ++i) {
      const auto v = number(t.rest[i]);
      if (!v) return usage("not a number: " + t.rest[i]);
      values[i] = *v;
    }
    if (values[0] > 0xFFFFFFFFu) return usage("message code out of range: " + t.rest[0]);
  }
  const std::optional<WindowInfo> w = findWindow(t.className, t.title);
  if (!w)
    return fail("no window titled \"" + t.title + "\"" +
                (t.className.empty() ? "" : " of class \"" + t.className + "\""));
  if (command == "copydata") {
    const auto answer = sendCopyData(*w, 0, *t.data, t.rest[0], kSendTimeoutMs, &error);
    if (!answer) return fail("copydata failed: " + error);
    std::cout << *answer << "\n";
    return 0;
  }
  const auto code = static_cast<std::uint32_t>(values[0]);
  if (command == "post") {
    if (!postMessage(*w, code, values[1], values[2], &error)) return fail("post failed: " + error);
    return 0;
  }
  const auto answer = sendMessage(*w, code, values[1], values[2], kSendTimeoutMs, &error);
  if (!answer) return fail("send failed: " + error);
  std::cout << *answer << "\n";
  return 0;
}
