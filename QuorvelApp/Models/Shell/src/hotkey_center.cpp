/*
 * Registers one hotkey at a time with a backend and calls a handler once per press. registerHotkey
 * first removes the previous registration, then installs the event handler, then the key; events
 * pass from the backend through onEvent and the latch to handler_.
 */
#include "quorvel_app/shell/hotkey_center.hpp"

#include <limits>
#include <string>

#include "quorvel_app/shell/app_log.hpp"
#include "quorvel_app/shell/key_names.hpp"

namespace quorvel_app {

// Press, press, release, press gives true, false, false, true.
bool HotkeyLatch::handle(HotkeyEventKind kind) {
  if (kind == HotkeyEventKind::released) {
    pressed_ = false;
    return false;
  }
  if (pressed_) return false;  // key repeat while held down
  pressed_ = true;
  return true;
}

HotKeyCenter::HotKeyCenter(std::shared_ptr<HotkeyBackend> backend, AppLog& log)
    : backend_(std::move(backend)), log_(log), self_(std::make_shared<HotKeyCenter*>(this)) {}

HotKeyCenter::~HotKeyCenter() {
  unregisterHotkey();
  *self_ = nullptr;
}

bool HotKeyCenter::registerHotkey(std::int64_t keyCode, std::int64_t modifiers, std::function<void()> handler) {
  unregisterHotkey();
  handler_ = std::move(handler);
  std::weak_ptr<HotKeyCenter*> weak = self_;
  const int installStatus = backend_->installHandler([weak](HotkeyEventKind kind) {
    if (auto self = weak.lock(); self && *self) (*self)->onEvent(kind);
  });
  if (installStatus != 0) {
    log_.error("hotkey handler install failed: " + std::to_string(installStatus));
    return false;
  }
  handlerInstalled_ = true;
  constexpr std::int64_t kMax = std::numeric_limits<std::uint32_t>::max();
  // Stays -1, which counts as failure, when a value does not fit the backend's 32 bits, so a key
  // code of -1 or 4294967296 is refused rather than cut down.
  int status = -1;
  if (keyCode >= 0 && keyCode <= kMax && modifiers >= 0 && modifiers <= kMax) {
    status = backend_->registerKey(static_cast<std::uint32_t>(keyCode), static_cast<std::uint32_t>(modifiers));
  }
  if (status == 0) {
    keyRegistered_ = true;
    log_.info("hotkey registered: " + KeyNames::display(keyCode, modifiers));
    return true;
  }
  log_.error("hotkey register failed: " + std::to_string(status));
  // Takes the handler installed above out again, so a failure leaves nothing registered.
  unregisterHotkey();
  return false;
}

void HotKeyCenter::unregisterHotkey() {
  // Each flag guards its own step, as registration can stop between the two.
  if (keyRegistered_) backend_->unregisterKey();
  if (handlerInstalled_) backend_->removeHandler();
  keyRegistered_ = false;
  handlerInstalled_ = false;
  latch_.reset();
}

void HotKeyCenter::onEvent(HotkeyEventKind kind) {
  if (latch_.handle(kind) && handler_) handler_();
}

}  // namespace quorvel_app
