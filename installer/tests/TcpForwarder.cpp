/*
 * Accepts TCP connections on one address and copies bytes both ways between each of them and a new
 * connection to a loopback port. The constructor does all the setup and starts the thread last, so
 * run() finds the listening socket and the stop pipe ready. From then on the thread alone handles
 * the forwarded connections, in a single poll loop. The destructor wakes that loop through the
 * pipe, joins the thread, and only then closes the descriptors they share.
 */
#include "TcpForwarder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <vector>

namespace {

// send may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a peer that has gone into an error return instead of a SIGPIPE that would end the test
// program.
bool writeAll(int fd, const char* data, ssize_t size) {
  while (size > 0) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0) return false;
    data += n;
    size -= n;
  }
  return true;
}

}  // namespace

QString TTcpForwarder::outsideAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  QString found;
  for (ifaddrs* i = list; i != nullptr && found.isEmpty(); i = i->ifa_next) {
    // getifaddrs lists an interface once per address family, and an entry may have no address at
    // all.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    if ((i->ifa_flags & IFF_UP) == 0 || (i->ifa_flags & IFF_LOOPBACK) != 0) continue;
    char text[INET_ADDRSTRLEN];
    const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) found = text;
  }
  freeifaddrs(list);
  return found;
}

// Any failure returns with port_ still 0, which is what ok() tests, and without a thread. Port 0
// in the zeroed address lets the kernel choose one, and getsockname then reads it back.
TTcpForwarder::TTcpForwarder(const QString& address, int targetPort) : targetPort_(targetPort) {
  sockaddr_in at{};
  at.sin_family = AF_INET;
  if (inet_pton(AF_INET, address.toLatin1().constData(), &at.sin_addr) != 1) return;
  listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  socklen_t length = sizeof at;
  if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      ::listen(listen_, 16) != 0 ||
      getsockname(listen_, reinterpret_cast<sockaddr*>(&at), &length) != 0 ||
      pipe2(stop_, O_CLOEXEC) != 0)
    return;
  port_ = ntohs(at.sin_port);
  thread_ = std::thread([this] { run(); });
}

// After a failed setup there is no thread to stop, but descriptors opened before the failure are
// still closed.
TTcpForwarder::~TTcpForwarder() {
  if (thread_.joinable()) {
    const char stop = 1;
    (void)!write(stop_[1], &stop, 1);
    thread_.join();
  }
  for (int fd : {listen_, stop_[0], stop_[1]})
    if (fd >= 0) close(fd);
}

void TTcpForwarder::run() {
  std::map<int, int> partner;  // each side of a forwarded connection and its other side
  // The other side is read before the entries are erased. Both directions end together: when one
  // side closes, so does its partner.
  auto drop = [&partner](int fd) {
    const int other = partner[fd];
    partner.erase(fd);
    partner.erase(other);
    close(fd);
    close(other);
  };
  for (;;) {
    // Rebuilt each round because connections come and go. The stop pipe is always entry 0 and the
    // listener entry 1, so forwarded sockets start at 2.
    std::vector<pollfd> fds = {{stop_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
    for (const auto& [fd, other] : partner) fds.push_back({fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents != 0) break;
    if (fds[1].revents & POLLIN) {
      const int client = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(targetPort_);
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (client >= 0 && server >= 0 &&
          connect(server, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        partner[client] = server;
        partner[server] = client;
      } else {
        if (client >= 0) close(client);
        if (server >= 0) close(server);
      }
    }
    for (size_t i = 2; i < fds.size(); ++i) {
      // A pair may have been dropped earlier in this round. If 7 and 8 are partners and both are
      // ready, an end on 7 closes 8 too, and 8 must then be skipped.
      if (fds[i].revents == 0 || partner.count(fds[i].fd) == 0) continue;
      char buffer[65536];
      const ssize_t n = recv(fds[i].fd, buffer, sizeof buffer, 0);
      if (n <= 0 || !writeAll(partner[fds[i].fd], buffer, n)) drop(fds[i].fd);
    }
  }
  // Both sides of a pair are keys, so closing the keys alone closes each socket once.
  for (const auto& [fd, other] : partner) close(fd);
}
