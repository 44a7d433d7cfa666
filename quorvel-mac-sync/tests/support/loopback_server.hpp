#pragma once
// Servers on 127.0.0.1 for the tests: a cpp-httplib server on a port of its own choosing, and a bare socket
// that answers one connection with fixed bytes (for answers no HTTP server would give).

#include <httplib.h>

#include <cstdint>
#include <string>
#include <thread>

#include "quorvel_cloud/server_url.hpp"

namespace quorvel_mac_sync::testing {

class LoopbackServer {
 public:
  LoopbackServer() = default;
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer() { stop(); }

  // Register the handlers first, then start. Throws when the address cannot be bound.
  httplib::Server& http() { return server_; }
  void start(const std::string& address = "127.0.0.1");
  void stop();

  std::uint16_t port() const { return port_; }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  quorvel_cloud::ServerUrl server_url() const { return {"127.0.0.1", port_, false}; }

 private:
  httplib::Server server_;
  std::thread thread_;
  std::uint16_t port_ = 0;
};

// Accepts one connection, reads what the client sends first, writes `reply` and closes.
class RawReplyServer {
 public:
  explicit RawReplyServer(std::string reply);
  RawReplyServer(const RawReplyServer&) = delete;
  RawReplyServer& operator=(const RawReplyServer&) = delete;
  ~RawReplyServer();

  std::uint16_t port() const { return port_; }
  quorvel_cloud::ServerUrl server_url() const { return {"127.0.0.1", port_, false}; }

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// A port on 127.0.0.1 that nothing listens on (bound once, then released).
std::uint16_t unused_port();

}  // namespace quorvel_mac_sync::testing
