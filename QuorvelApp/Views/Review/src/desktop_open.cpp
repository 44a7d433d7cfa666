#include "desktop_open.hpp"

#include <QProcess>
#include <QTimer>

#include <linux/close_range.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>
#include <utility>

namespace quorvel_app::review_views {
namespace {

constexpr int kOpenWaitMs = 10'000;  // the open tool's time limit

// In the child, before exec: default signal handling and an empty mask (the app blocks SIGTERM, which the tool and
// the application it starts would otherwise inherit), and no descriptor of the app past 0-2.
void resetChild() {
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
  ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);  // Qt's own start pipe closes at exec as well
}

}  // namespace

void openWithDesktop(const QString& target, std::function<void(bool opened)> done) {
  auto* process = new QProcess;
  process->setProgram(QStringLiteral("xdg-open"));
  process->setArguments({target});
  process->setProcessChannelMode(QProcess::ForwardedChannels);  // its complaints reach the app's log
  process->setStandardInputFile(QProcess::nullDevice());
  process->setChildProcessModifier(resetChild);
  auto pending = std::make_shared<std::function<void(bool)>>(std::move(done));
  auto answer = [pending](bool opened) {
    if (auto once = std::exchange(*pending, nullptr)) once(opened);
  };
  QObject::connect(process, &QProcess::finished, process, [process, answer](int code, QProcess::ExitStatus status) {
    answer(status == QProcess::NormalExit && code == 0);
    process->deleteLater();
  });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, answer](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    answer(false);
    process->deleteLater();
  });
  // Still running: its application has the item. The process object stays until the tool ends, and the app never
  // kills it.
  QTimer::singleShot(kOpenWaitMs, process, [answer] { answer(true); });
  process->start();
}

}  // namespace quorvel_app::review_views
