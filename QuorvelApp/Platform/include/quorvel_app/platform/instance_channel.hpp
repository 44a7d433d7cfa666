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

// Client side (the second start): sends the requests and waits up to `timeoutMs` for the receipt.
ForwardOutcome forwardToRunningInstance(const std::string& dataFolder, const std::vector<InstanceRequest>& requests,
                                        int timeoutMs = 3000);

// Server side (the running instance), on the Qt event loop. Requests arrive on the main thread.
class InstanceChannelServer : public QObject {
 public:
  using Handler = std::function<void(const std::vector<InstanceRequest>&)>;

  explicit InstanceChannelServer(Handler handler, QObject* parent = nullptr);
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
  int listenFd_ = -1;
  std::string socketPath_;
  std::unique_ptr<QSocketNotifier> listenNotifier_;
  std::map<int, std::unique_ptr<Peer>> peers_;
};

}  // namespace quorvel_app::platform
