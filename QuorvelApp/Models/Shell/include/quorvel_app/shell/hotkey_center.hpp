#pragma once
// One system-wide hot key over a platform backend (an X11 key grab on Linux), calling its handler once per press:
// holding the key down (auto-repeat) runs it once, the next press after the release runs it again.

#include <cstdint>
#include <functional>
#include <memory>

namespace quorvel_app {

class AppLog;

enum class HotkeyEventKind { pressed, released };

// What the platform offers: an event handler for presses and releases, and one key registration.
// Status values are the platform's; 0 means success.
class HotkeyBackend {
 public:
  virtual ~HotkeyBackend() = default;
  virtual int installHandler(std::function<void(HotkeyEventKind)> onEvent) = 0;
  virtual void removeHandler() = 0;
  virtual int registerKey(std::uint32_t keyCode, std::uint32_t modifiers) = 0;
  virtual void unregisterKey() = 0;
};

// The pressed latch: true from a press until the matching release.
class HotkeyLatch {
 public:
  // Answers whether this event runs the handler (a press while not pressed).
  bool handle(HotkeyEventKind kind);
  void reset() { pressed_ = false; }
  bool isPressed() const { return pressed_; }

 private:
  bool pressed_ = false;
};

class HotKeyCenter {
 public:
  HotKeyCenter(std::shared_ptr<HotkeyBackend> backend, AppLog& log);
  ~HotKeyCenter();  // unregisters
  HotKeyCenter(const HotKeyCenter&) = delete;
  HotKeyCenter& operator=(const HotKeyCenter&) = delete;

  // Replaces any earlier registration. On failure nothing is left registered; logs as the app does.
  // A key code or mask outside 0 ... 4,294,967,295 is refused without asking the platform.
  bool registerHotkey(std::int64_t keyCode, std::int64_t modifiers, std::function<void()> handler);
  // Unregisters the key and removes the handler when present; clears the latch. The handler is kept.
  void unregisterHotkey();
  bool isRegistered() const { return keyRegistered_; }
  bool isPressed() const { return latch_.isPressed(); }

 private:
  void onEvent(HotkeyEventKind kind);

  std::shared_ptr<HotkeyBackend> backend_;
  AppLog& log_;
  std::function<void()> handler_;
  HotkeyLatch latch_;
  bool handlerInstalled_ = false;
  bool keyRegistered_ = false;
  std::shared_ptr<HotKeyCenter*> self_;  // lets a late platform event find the center gone
};

}  // namespace quorvel_app
