#pragma once
// The global hot key on X11: a passive key grab on the root window for every Caps Lock / Num Lock state, with
// detectable auto-repeat so that holding the key gives one press and one release. The events come through Qt's
// own X connection. Without an X11 display (offscreen, Wayland) every registration fails, which the app treats
// as a hot key that could not be registered.

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <vector>

#include "quorvel_app/shell/hotkey_center.hpp"

struct xcb_connection_t;

namespace quorvel_app::platform {

// Status answers besides 0 (success): an X11 error code of the grab (10, BadAccess, when another program holds
// the combination), or one of these.
inline constexpr int kHotkeyNoDisplay = -1;
inline constexpr int kHotkeyUnknownKey = -2;

class X11HotkeyBackend final : public HotkeyBackend, private QAbstractNativeEventFilter {
 public:
  X11HotkeyBackend();
  ~X11HotkeyBackend() override;

  int installHandler(std::function<void(HotkeyEventKind)> onEvent) override;
  void removeHandler() override;
  int registerKey(std::uint32_t keyCode, std::uint32_t modifiers) override;
  void unregisterKey() override;

 private:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
  std::uint16_t numLockMask() const;
  void ungrabAll();

  xcb_connection_t* connection_ = nullptr;
  std::uint32_t root_ = 0;
  std::function<void(HotkeyEventKind)> onEvent_;
  bool filterInstalled_ = false;
  std::vector<std::uint8_t> keycodes_;
  std::vector<std::uint16_t> grabbedModifiers_;
  std::uint16_t baseModifiers_ = 0;
};

}  // namespace quorvel_app::platform
