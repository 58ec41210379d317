#pragma once
// Test side of a relay link: listens where the relay task connects and
// exchanges frames with it. Owns both descriptors. Thread: one at a time.

#include <poll.h>

#include <string>

#include "RelayLink.h"

class PeerSocket {
 public:
  explicit PeerSocket(std::string path) : path_(std::move(path)) {
    listen_ = relaylink::listenAt(path_);
  }
  ~PeerSocket() {
    if (link_ >= 0) ::close(link_);
    if (listen_ >= 0) ::close(listen_);
    ::unlink(path_.c_str());
  }
  PeerSocket(const PeerSocket&) = delete;
  PeerSocket& operator=(const PeerSocket&) = delete;

  const std::string& path() const { return path_; }
  bool listening() const { return listen_ >= 0; }
  bool connected() const { return link_ >= 0; }

  // Takes the relay task's connection when it comes within timeoutMs.
  bool accept(int timeoutMs) {
    if (!readable(listen_, timeoutMs)) return false;
    link_ = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    return link_ >= 0;
  }
  bool send(const std::string& frame) { return relaylink::sendFrame(link_, frame); }
  // The next frame within timeoutMs; false at the end or on a time-out.
  bool receive(std::string& frame, int timeoutMs) {
    return readable(link_, timeoutMs) && relaylink::recvFrame(link_, frame);
  }
  // The next frame that `want` accepts, skipping others.
  template <typename Want>
  bool receiveWhere(std::string& frame, int timeoutMs, Want want) {
    while (receive(frame, timeoutMs))
      if (want(frame)) return true;
    return false;
  }

 private:
  static bool readable(int fd, int timeoutMs) {
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1;
  }

  std::string path_;
  int listen_ = -1;
  int link_ = -1;
};
