/*
 * Turns SIGTERM into a callback run from the Qt event loop. The signal must be blocked so that it
 * stays pending and can be read from a signalfd, which a QSocketNotifier watches. Block it before
 * other threads start: they inherit the mask, and a thread without it could take the default
 * action and end the process.
 */
#include "quorvel_app/platform/termination_signal.hpp"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

namespace quorvel_app::platform {
namespace {
sigset_t terminationSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  return set;
}
}  // namespace

void blockTerminationSignal() {
  const sigset_t set = terminationSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void unblockTerminationSignal() {
  const sigset_t set = terminationSet();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

TerminationWatcher::TerminationWatcher(std::function<void()> onTerminate, QObject* parent)
    : QObject(parent), onTerminate_(std::move(onTerminate)) {
  const sigset_t set = terminationSet();
  fd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd_ < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { drain(); });
}

TerminationWatcher::~TerminationWatcher() {
  // The notifier goes first, so it never watches a closed descriptor.
  notifier_.reset();
  if (fd_ >= 0) ::close(fd_);
}

void TerminationWatcher::drain() {
  signalfd_siginfo info{};
  for (;;) {
    const ssize_t n = ::read(fd_, &info, sizeof info);
    if (n < 0 && errno == EINTR) continue;
    // The descriptor is non-blocking: once nothing is pending, read fails with EAGAIN and the loop
    // ends here.
    if (n != static_cast<ssize_t>(sizeof info)) return;
    if (onTerminate_) onTerminate_();
  }
}

}  // namespace quorvel_app::platform
