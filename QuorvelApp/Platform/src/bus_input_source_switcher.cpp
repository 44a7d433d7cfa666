#include "quorvel_app/platform/bus_input_source_switcher.hpp"

#include <QTimer>

#include "quorvel_app/platform/input_method_ports.hpp"
#include "quorvel_app/platform/input_source_switch.hpp"

namespace quorvel_app::platform {

namespace {
constexpr int kRevertPollMs = 50;
}  // namespace

// The switch and the framework it drives, on the switcher's thread.
class InputSourceWorker final : public QObject {
 public:
  InputSourceWorker(std::shared_ptr<std::atomic<bool>> present, SwitchReport report)
      : present_(std::move(present)), switch_(forwarder_, systemClock(), std::move(report)) {
    poll_.setInterval(kRevertPollMs);
    connect(&poll_, &QTimer::timeout, this, [this] {
      switch_.sourceChanged();
      if (!switch_.defending()) poll_.stop();
    });
  }

  void lookForFramework() {
    if (!forwarder_.port) forwarder_.port = connectInputMethod();
    present_->store(forwarder_.port != nullptr);
  }

  void switchToASCII() {
    lookForFramework();
    switch_.switchToASCII();
    if (switch_.inEffect()) poll_.start();
  }

  void restore() {
    poll_.stop();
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
    bool awaitPanelFocus() override { return port && port->awaitPanelFocus(); }
    bool sharesSourceAcrossWindows() override { return port && port->sharesSourceAcrossWindows(); }
    std::unique_ptr<InputMethodPort> port;
  };

  std::shared_ptr<std::atomic<bool>> present_;
  // Made and dropped on this thread, with the D-Bus connection it holds.
  Forwarder forwarder_;
  InputSourceSwitch switch_;
  QTimer poll_{this};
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
      .record =
          [mainQueue = mainQueue_, &perf = perf_](const std::string& event, double ms) {
            mainQueue->post([&perf, event, ms] { perf.record(event, ms); });
          },
      .info =
          [mainQueue = mainQueue_, &log = log_](const std::string& line) {
            mainQueue->post([&log, line] { log.info(line); });
          },
  };
  worker_ = new InputSourceWorker(frameworkPresent_, std::move(report));
  worker_->moveToThread(&thread_);
  QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
  thread_.setObjectName(QStringLiteral("input-sources"));
  thread_.start();
  QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->lookForFramework(); }, Qt::QueuedConnection);
  return *worker_;
}

bool BusInputSourceSwitcher::needsSwitch() const {
  worker();
  return frameworkPresent_->load();
}

void BusInputSourceSwitcher::switchToASCII() {
  QMetaObject::invokeMethod(&worker(), [worker = &worker()] { worker->switchToASCII(); }, Qt::QueuedConnection);
}

void BusInputSourceSwitcher::restore() {
  QMetaObject::invokeMethod(&worker(), [worker = &worker()] { worker->restore(); }, Qt::QueuedConnection);
}

}  // namespace quorvel_app::platform
