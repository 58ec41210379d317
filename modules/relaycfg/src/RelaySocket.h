#pragma once
// One TCP socket that carries the relay program's management command: a
// client that connects with a time-out, or a listener. Owns its descriptor
// and closes it when closed or destroyed. Thread: owner.

#include <netinet/in.h>

#include <cstddef>
#include <string>

namespace relaycfg {

class RelaySocket {
 public:
  RelaySocket(int port, bool serverMode) : port_(port), serverMode_(serverMode) {}
  ~RelaySocket() { close(); }
  RelaySocket(const RelaySocket&) = delete;
  RelaySocket& operator=(const RelaySocket&) = delete;

  // Listening, or connected to the host within timeoutSeconds (0 or less:
  // a blocking connect). A host with a "." is a dotted address made of the
  // digits of its four parts; another is looked up by name. False (and the
  // socket closed) on any failure.
  bool open(const std::string& host, int timeoutSeconds);
  // True when every byte was sent.
  bool send(const char* bytes, std::size_t length);
  // True when the socket became readable within the time.
  bool waitReadable(int milliseconds);
  void close();
  int socket() const { return fd_; }

 private:
  bool resolve(const std::string& host);
  bool waitConnected(int seconds);

  int fd_ = -1;
  sockaddr_in address_{};
  int port_;
  bool serverMode_;
};

}  // namespace relaycfg
