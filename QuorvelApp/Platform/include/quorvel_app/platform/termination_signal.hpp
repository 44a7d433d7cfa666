#pragma once
// SIGTERM as an ordinary event of the main loop. The signal is blocked in main before any thread exists, so
// every thread inherits the block and the signal waits in the process until the signalfd reads it. It is never
// set to ignored: an ignored disposition would pass to every program the app launches.

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace quorvel_app::platform {

// Call first in main, before any thread starts.
void blockTerminationSignal();
// For a start that only hands its request to the running instance: with the engine never opened there is
// nothing to end in order, so SIGTERM ends it at once, as it ends any process. The main thread takes the signal.
void unblockTerminationSignal();

class TerminationWatcher : public QObject {
 public:
  // `onTerminate` runs on the main thread once per SIGTERM received.
  explicit TerminationWatcher(std::function<void()> onTerminate, QObject* parent = nullptr);
  ~TerminationWatcher() override;
  bool isWatching() const { return fd_ >= 0; }

 private:
  void drain();

  std::function<void()> onTerminate_;
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace quorvel_app::platform
