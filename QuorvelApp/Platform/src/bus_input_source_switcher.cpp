#include "quorvel_app/platform/bus_input_source_switcher.hpp"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include "quorvel_app/platform/input_method_ports.hpp"
#include "quorvel_app/platform/input_source_switch.hpp"

namespace quorvel_app::platform {

namespace {
constexpr int kRevertPollMs = 50;
// The window the user came from may still hand its focus on this long after a show (its focus events from the hot
// key's grab come late under load).
constexpr int kHoldPanelFocusMs = 2000;
constexpr int kHoldPanelFocusPollMs = 50;

// On the main thread: Qt's input context hears of the focus object again, as when the focus moves, and tells its
// framework which of its contexts is focused.
void reannounceFocusObject() {
  if (QWindow* window = QGuiApplication::focusWindow()) Q_EMIT window->focusObjectChanged(window->focusObject());
}
}  // namespace

// The switch and the framework it drives, on the switcher's thread.
class InputSourceWorker final : public QObject {
 public:
  InputSourceWorker(std::shared_ptr<std::atomic<bool>> present, SwitchReport report,
                    std::function<void()> reannounceFocus)
      : present_(std::move(present)),
        reannounceFocus_(std::move(reannounceFocus)),
        switch_(forwarder_, systemClock(), std::move(report)) {
    poll_.setInterval(kRevertPollMs);
    connect(&poll_, &QTimer::timeout, this, [this] {
      switch_.sourceChanged();
      if (!switch_.defending()) poll_.stop();
    });
    holdFocus_.setInterval(kHoldPanelFocusPollMs);
    connect(&holdFocus_, &QTimer::timeout, this, [this] {
      if (shownAt_.elapsed() >= kHoldPanelFocusMs) {
        holdFocus_.stop();
      } else {
        forwarder_.holdPanelFocus();
      }
    });
  }

  void lookForFramework() {
    if (!forwarder_.port) forwarder_.port = connectInputMethod(reannounceFocus_);
    present_->store(forwarder_.port != nullptr);
  }

  void switchToASCII() {
    lookForFramework();
    shownAt_.start();
    switch_.switchToASCII();
    if (switch_.inEffect()) poll_.start();
    holdFocus_.start();
  }

  void restore() {
    poll_.stop();
    holdFocus_.stop();
    switch_.restore();
    // A framework that stopped answering (IBus restarted on a new address, say) is looked for afresh.
    if (forwarder_.port && !forwarder_.port->current()) forwarder_.port.reset();
    lookForFramework();
  }

 private:
  // The port the switch drives: the framework found last, if any; while there is none every call fails.
  struct Forwarder final : InputMethodPort {
    std::optional<InputSource> current() override { return port ? port->current() : std::nullopt; }
    std::optional<InputSource> asciiSource() override { return port ? port->asciiSource() : std::nullopt; }
    bool select(const InputSource& source) override { return port && port->select(source); }
    PanelFocus awaitPanelFocus() override { return port ? port->awaitPanelFocus() : PanelFocus::notSeen; }
    void holdPanelFocus() override {
      if (port) port->holdPanelFocus();
    }
    bool sharesSourceAcrossWindows() override { return port && port->sharesSourceAcrossWindows(); }
    std::unique_ptr<InputMethodPort> port;
  };

  std::shared_ptr<std::atomic<bool>> present_;
  std::function<void()> reannounceFocus_;
  // Made and dropped on this thread, with the D-Bus connection it holds.
  Forwarder forwarder_;
  InputSourceSwitch switch_;
  QTimer poll_{this};
  QTimer holdFocus_{this};
  QElapsedTimer shownAt_;
};

BusInputSourceSwitcher::BusInputSourceSwitcher(std::shared_ptr<MainQueue> mainQueue, PerfLog& perf, AppLog& log)
    : mainQueue_(std::move(mainQueue)), perf_(perf), log_(log) {}

BusInputSourceSwitcher::~BusInputSourceSwitcher() {
  thread_.quit();
  thread_.wait();
}

InputSourceWorker& BusInputSourceSwitcher::worker() const {
  if (worker_) return *worker_;
  SwitchReport report{
      .record = [mainQueue = mainQueue_, &perf = perf_](
                    const std::string& event,
                    double ms) { mainQueue->post([&perf, event, ms] { perf.record(event, ms); }); },
      .info = [mainQueue = mainQueue_,
               &log = log_](const std::string& line) { mainQueue->post([&log, line] { log.info(line); }); },
  };
  worker_ = new InputSourceWorker(frameworkPresent_, std::move(report),
                                  [mainQueue = mainQueue_] { mainQueue->post(reannounceFocusObject); });
  worker_->moveToThread(&thread_);
  QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
  thread_.setObjectName(QStringLiteral("input-sources"));
  thread_.start();
  QMetaObject::invokeMethod(
      worker_, [worker = worker_] { worker->lookForFramework(); }, Qt::QueuedConnection);
  return *worker_;
}

bool BusInputSourceSwitcher::needsSwitch() const {
  worker();
  return frameworkPresent_->load();
}

void BusInputSourceSwitcher::switchToASCII() {
  QMetaObject::invokeMethod(
      &worker(), [worker = &worker()] { worker->switchToASCII(); }, Qt::QueuedConnection);
}

void BusInputSourceSwitcher::restore() {
  QMetaObject::invokeMethod(
      &worker(), [worker = &worker()] { worker->restore(); }, Qt::QueuedConnection);
}

}  // namespace quorvel_app::platform
