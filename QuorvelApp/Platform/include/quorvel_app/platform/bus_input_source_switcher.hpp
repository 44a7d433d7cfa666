#pragma once
// The launcher's input-source switcher on Linux: fcitx5 or IBus over D-Bus. Every call to the framework runs on
// the switcher's own thread, in order, so showing and hiding the panel never wait on a bus; the perf events and
// log lines come back to the main thread. While a switch is in effect the current source is looked at every
// 50 ms until the revert window has passed, since fcitx5 announces no change of its state.

#include <QThread>

#include <atomic>
#include <memory>

#include "quorvel_app/platform/feedback.hpp"
#include "quorvel_app/shell/app_log.hpp"
#include "quorvel_app/shell/main_queue.hpp"
#include "quorvel_app/shell/perf_log.hpp"

namespace quorvel_app::platform {

class InputSourceWorker;

class BusInputSourceSwitcher final : public InputSourceSwitcher {
 public:
  BusInputSourceSwitcher(std::shared_ptr<MainQueue> mainQueue, PerfLog& perf, AppLog& log);
  ~BusInputSourceSwitcher() override;

  // Whether an input method framework answered when last looked for (after the first use and after every
  // hide). Which source is current is read on the switcher's thread when switching: a framework that is present
  // may still have an ASCII-capable source current, and then nothing is switched.
  bool needsSwitch() const override;
  void switchToASCII() override;
  void restore() override;

 private:
  // The thread starts on first use, so nothing is looked for while the setting is off.
  InputSourceWorker& worker() const;

  std::shared_ptr<MainQueue> mainQueue_;
  PerfLog& perf_;
  AppLog& log_;
  // Until the first look has answered, the switch itself finds out.
  std::shared_ptr<std::atomic<bool>> frameworkPresent_ = std::make_shared<std::atomic<bool>>(true);
  mutable QThread thread_;
  mutable InputSourceWorker* worker_ = nullptr;  // lives on thread_, deleted when it ends
};

}  // namespace quorvel_app::platform
