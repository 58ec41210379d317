#pragma once
// Test helper: passes TCP connections made to an address of this computer
// that is not a loopback address on to a loopback port, so that a local
// server looks like one on another computer to its clients. One thread of
// its own, stopped and joined on destruction. Thread: the test's.

#include <QString>
#include <thread>

class TTcpForwarder {
 public:
  // The first IPv4 address of an interface that is up and not a loopback;
  // empty when this computer has none.
  static QString outsideAddress();

  // Listens on address (any free port) and forwards to 127.0.0.1:targetPort.
  TTcpForwarder(const QString& address, int targetPort);
  ~TTcpForwarder();
  TTcpForwarder(const TTcpForwarder&) = delete;
  TTcpForwarder& operator=(const TTcpForwarder&) = delete;

  bool ok() const { return port_ > 0; }
  int port() const { return port_; }

 private:
  void run();

  int listen_ = -1;
  int stop_[2] = {-1, -1};
  int targetPort_;
  int port_ = 0;
  std::thread thread_;
};
