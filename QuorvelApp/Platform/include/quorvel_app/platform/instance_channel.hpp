#pragma once
// The local socket through which a second start of the program reaches the running instance of the same data
// folder (`.quorvel.sock` beside the lock file, mode 0600). Both ends check with SO_PEERCRED that the other side
// runs as the same user; anyone else is turned away without being read.

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quorvel_app/platform/instance_message.hpp"

namespace quorvel_app::platform {

inline constexpr const char* kSocketFileName = ".quorvel.sock";

enum class ForwardOutcome { delivered, noInstance, refused };

// Client side (the second start): connects, sends the requests and waits for the receipt, all within `timeoutMs`
// (a running instance that does not answer, or whose queue of connections is full, is given up, never waited on).
// Until the socket is there and listening it is tried again: the instance may be starting. `noInstance` when
// nobody listened before the time-out. `beforeRetry`, when given, runs on the caller's thread each time an attempt
// found nobody to take the connection and another will follow.
ForwardOutcome forwardToRunningInstance(const std::string& dataFolder, const std::vector<InstanceRequest>& requests,
                                        int timeoutMs = 3000, const std::function<void()>& beforeRetry = {});

// Server side (the running instance), on the Qt event loop. Requests arrive on the main thread. A connection has
// `readDeadlineMs` to deliver its whole message, and at most `maxPeers` are open at once: a client that connects
// and says nothing costs a little for a few seconds, never for the life of the app.
struct InstanceChannelLimits {
  int readDeadlineMs = 5000;
  std::size_t maxPeers = 32;
};

class InstanceChannelServer : public QObject {
 public:
  using Handler = std::function<void(const std::vector<InstanceRequest>&)>;
  using Limits = InstanceChannelLimits;

  explicit InstanceChannelServer(Handler handler, Limits limits = {}, QObject* parent = nullptr);
  ~InstanceChannelServer() override;

  // Binds the socket in the data folder (replacing a stale one: the caller holds the folder's lock). False
  // when the socket cannot be made; the app then runs without it.
  bool listen(const std::string& dataFolder);

 private:
  struct Peer;
  void acceptPeers();
  void readPeer(int fd);
  void dropPeer(int fd);

  Handler handler_;
  Limits limits_;
  int listenFd_ = -1;
  std::string socketPath_;
  std::unique_ptr<QSocketNotifier> listenNotifier_;
  std::map<int, std::unique_ptr<Peer>> peers_;
};

}  // namespace quorvel_app::platform
