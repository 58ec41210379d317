// Another process on the window bus, for the tests.
//   bus_helper host CLASS TITLE THREAD   registers a window, says "ready",
//                                        says "got CODE WPARAM LPARAM posted|sent"
//                                        for each message, answers sent ones
//                                        with 7, exits on a posted WM_CLOSE
//                                        (saying "closed") or when stdin ends
//   bus_helper send UID TITLE CODE       becomes UID (unless "-"), sends CODE
//                                        to the window titled TITLE and says
//                                        "answer N", "none: <why>" or "nowindow"
//   bus_helper deliver UID TITLE CODE    becomes UID (unless "-"), then posts CODE,
//                                        sends it without waiting and sends it as
//                                        the data code of WM_COPYDATA "text" to the
//                                        window titled TITLE, saying for each
//                                        "<kind> delivered" or "<kind> not
//                                        delivered: <why>" ("nowindow" if none)
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

#include "windowbus/WindowBus.h"
#include "windowbus/WindowHost.h"

namespace {

std::mutex sayMutex;

void say(const std::string& text) {
  std::lock_guard<std::mutex> lock(sayMutex);
  std::cout << text << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace platform::windowbus;
  if (argc != 5) return 64;
  const std::string mode = argv[1];
  if (mode == "host") {
    WindowHost host(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10),
                    [](const Message& m) -> std::int64_t {
                      const bool posted = m.delivery == Delivery::posted;
                      say("got " + std::to_string(m.code) + " " + std::to_string(m.wParam) + " " +
                          std::to_string(m.lParam) + (posted ? " posted" : " sent"));
                      if (posted && m.code == 0x0010) {
                        say("closed");
                        ::_exit(0);
                      }
                      return 7;
                    });
    if (!host.valid() || !host.runOnThread()) {
      say("error " + host.error());
      return 1;
    }
    say("ready");
    for (std::string line; std::getline(std::cin, line);) {
    }
    return 0;
  }
  if (mode == "send") {
    const std::string uid = argv[2];
    if (uid != "-" && ::setuid(static_cast<uid_t>(std::atoi(uid.c_str()))) != 0) return 65;
    const auto w = findWindow("", argv[3]);
    if (!w) {
      say("nowindow");
      return 0;
    }
    std::string error;
    const auto answer = sendMessage(
        *w, static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 0)), 0, 0, 5000, &error);
    say(answer ? "answer " + std::to_string(*answer) : "none: " + error);
    return 0;
  }
  if (mode == "deliver") {
    const std::string uid = argv[2];
    if (uid != "-" && ::setuid(static_cast<uid_t>(std::atoi(uid.c_str()))) != 0) return 65;
    const auto w = findWindow("", argv[3]);
    if (!w) {
      say("nowindow");
      return 0;
    }
    const auto code = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 0));
    const auto tell = [](const char* kind, bool delivered, const std::string& why) {
      say(std::string(kind) + (delivered ? " delivered" : " not delivered: " + why));
    };
    std::string error;
    tell("post", postMessage(*w, code, 0, 0, &error), error);
    bool delivered = false;
    error.clear();
    sendMessage(*w, code, 0, 0, 0, &error, &delivered);
    tell("send", delivered, error);
    error.clear();
    sendCopyData(*w, 0, code, "text", 5000, &error, &delivered);
    tell("copydata", delivered, error);
    return 0;
  }
  return 64;
}
