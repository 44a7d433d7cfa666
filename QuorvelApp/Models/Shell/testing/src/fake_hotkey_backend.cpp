/*
 * Keeps one handler and one key, and passes a press or release on only while both are set. A
 * status of 0 means success; any other scripted status is returned with nothing stored.
 */
#include "quorvel_app/shell/testing/fake_hotkey_backend.hpp"

namespace quorvel_app::testing {

int FakeHotkeyBackend::installHandler(std::function<void(HotkeyEventKind)> onEvent) {
  if (installStatus != 0) return installStatus;
  onEvent_ = std::move(onEvent);
  return 0;
}

void FakeHotkeyBackend::removeHandler() { onEvent_ = nullptr; }

int FakeHotkeyBackend::registerKey(std::uint32_t keyCode, std::uint32_t modifiers) {
  ++registerCalls;
  // The attempt is already counted, and a key registered earlier stays registered.
  if (registerStatus != 0) return registerStatus;
  registered = std::make_pair(keyCode, modifiers);
  return 0;
}

void FakeHotkeyBackend::unregisterKey() { registered.reset(); }

void FakeHotkeyBackend::press() {
  if (onEvent_ && registered) onEvent_(HotkeyEventKind::pressed);
}

void FakeHotkeyBackend::release() {
  if (onEvent_ && registered) onEvent_(HotkeyEventKind::released);
}

}  // namespace quorvel_app::testing
