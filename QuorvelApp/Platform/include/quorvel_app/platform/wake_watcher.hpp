#pragma once
// The system waking from sleep, as logind announces it on the system bus (PrepareForSleep with false). Without a
// system bus or logind nothing is ever reported; the app runs on.

#include <QObject>

#include <functional>

namespace quorvel_app::platform {

class WakeWatcher : public QObject {
  Q_OBJECT
 public:
  // `onWake` runs on the main thread after every wake.
  explicit WakeWatcher(std::function<void()> onWake, QObject* parent = nullptr);
  bool isWatching() const { return watching_; }

  // The logind signal's argument: true before sleeping, false after waking.
  void prepareForSleep(bool sleeping);

 private Q_SLOTS:
  void onPrepareForSleep(bool sleeping);

 private:
  std::function<void()> onWake_;
  bool watching_ = false;
};

}  // namespace quorvel_app::platform
