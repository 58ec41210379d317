// zelpeer: the peers of zelservice for the demo, on the relay test
// library's sockets in one folder: an ATM application on NDC.sock (a hello,
// then event records), a video system on VIDEO.sock that answers each poll,
// and a host on HOST.sock. Prints every frame that passes and ends after
// the given number of seconds. With --tcp the ATM application and the host
// meet zel_tcpip instead, on its loopback ports 1026 (NDC) and 1025 (HOST).
//   zelpeer [--tcp] FOLDER [RECORDS [INTERVAL_MS [SECONDS]]]

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "RelayLink.h"
#include "TcpPeerLink.h"

namespace {

std::mutex printMutex;
std::atomic<bool> running{true};

std::string shown(const std::string& frame) {
  std::string out;
  for (unsigned char c : frame) {
    if (c == 0x01)
      out += "<SOH>";
    else if (c == 0x04)
      out += "<EOT>";
    else if (c == 0x1C)
      out += "<FS>";
    else if (c == 0)
      out += '.';
    else if (c < 0x20 || c > 0x7E) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else
      out += static_cast<char>(c);
  }
  return out;
}

void print(const char* who, const char* way, const std::string& frame) {
  std::scoped_lock lock(printMutex);
  std::printf("%-5s %s %s\n", who, way, shown(frame).c_str());
  std::fflush(stdout);
}

int acceptOne(int listener) {
  while (running) {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, 100) == 1) return ::accept(listener, nullptr, nullptr);
  }
  return -1;
}

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 100) == 1;
}

// Where a side's peer meets the service: on the relay library's socket
// (listener), or on zel_tcpip's port.
struct Side {
  int listener = -1;
  std::uint16_t port = 0;
};

int meet(const Side& side) {
  return side.port != 0 ? tcppeer::connectWhenListening(side.port, running)
                        : acceptOne(side.listener);
}

bool sendOn(const Side& side, int fd, const std::string& frame) {
  return side.port != 0 ? tcppeer::sendFrame(fd, frame) : relaylink::sendFrame(fd, frame);
}

bool recvOn(const Side& side, int fd, std::string& frame) {
  return side.port != 0 ? tcppeer::recvFrame(fd, frame) : relaylink::recvFrame(fd, frame);
}

void ndcPeer(Side side, int records, int intervalMs) {
  const int fd = meet(side);
  if (fd < 0) return;
  const std::string hello = std::string("\x01") + "ATM00123" + '\0';
  sendOn(side, fd, hello);
  print("NDC", "->", hello);
  for (int i = 0; i < records && running; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
    std::string record(177, '\0');
    record[0] = 'A' + static_cast<char>(i % 26);
    record[4] = 1;
    const std::string card = "CARD " + std::to_string(i + 1);
    record.replace(5, card.size(), card);
    const std::string amount = std::to_string((i + 1) * 500);
    record.replace(25, amount.size(), amount);
    record.replace(57, 6, "TX" + std::to_string(1000 + i));
    sendOn(side, fd, record);
    print("NDC", "->", record.substr(0, 80) + "...");
  }
  while (running) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::close(fd);
}

void videoPeer(int listener) {
  const int fd = acceptOne(listener);
  if (fd < 0) return;
  std::string frame;
  while (running) {
    if (!readable(fd)) continue;
    if (!relaylink::recvFrame(fd, frame)) break;
    print("VIDEO", "<-", frame);
    if (frame ==
        "\x01"
        "15\x04") {
      const std::string answer =
          "\x01"
          "23\x1c"
          "CAMERAS OK\x04";
      relaylink::sendFrame(fd, answer);
      print("VIDEO", "->", answer);
    }
  }
  ::close(fd);
}

void hostPeer(Side side) {
  const int fd = meet(side);
  if (fd < 0) return;
  std::string frame;
  while (running) {
    if (!readable(fd)) continue;
    if (!recvOn(side, fd, frame)) break;
    print("HOST", "<-", frame);
  }
  ::close(fd);
}

// A whole decimal number from 0 to 86,400,000, or -1.
int number(const char* text) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || v < 0 || v > 86400000) return -1;
  return static_cast<int>(v);
}

}  // namespace

int main(int argc, char** argv) {
  const char* kUsage =
      "usage: zelpeer [--tcp] FOLDER [RECORDS [INTERVAL_MS [SECONDS]]]   (5, 500, 10)\n";
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const bool tcp = argc > 1 && std::string(argv[1]) == "--tcp";
  if (tcp) {
    --argc;
    ++argv;
  }
  const int records = argc > 2 ? number(argv[2]) : 5;
  const int intervalMs = argc > 3 ? number(argv[3]) : 500;
  const int seconds = argc > 4 ? number(argv[4]) : 10;
  // An option is never taken for the folder.
  if (argc < 2 || argc > 5 || argv[1][0] == '-' || argv[1][0] == '\0' || records < 0 ||
      intervalMs < 0 || seconds < 1 || seconds > 86400) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string folder = argv[1];
  Side ndc, host;
  if (tcp) {
    ndc.port = 1026;
    host.port = 1025;
  } else {
    ndc.listener = relaylink::listenAt(folder + "/NDC.sock");
    host.listener = relaylink::listenAt(folder + "/HOST.sock");
  }
  const int video = relaylink::listenAt(folder + "/VIDEO.sock");
  if ((!tcp && (ndc.listener < 0 || host.listener < 0)) || video < 0) {
    std::fprintf(stderr, "zelpeer: cannot listen in %s\n", folder.c_str());
    return 1;
  }
  if (tcp)
    std::printf("listening on %s/VIDEO.sock; NDC and HOST on 127.0.0.1:1026 and :1025\n",
                folder.c_str());
  else
    std::printf("listening on %s/{NDC,VIDEO,HOST}.sock\n", folder.c_str());
  std::fflush(stdout);
  std::thread a(ndcPeer, ndc, records, intervalMs);
  std::thread b(videoPeer, video);
  std::thread c(hostPeer, host);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  running = false;
  a.join();
  b.join();
  c.join();
  return 0;
}
