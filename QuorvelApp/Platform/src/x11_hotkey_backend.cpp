/*
 * Provides one global hot key by grabbing it on the X11 root window over Qt's own connection, so
 * the key events arrive through Qt's native event filter. Registering grabs every keycode of the
 * key under each lock-key state; the filter then compares incoming events with the stored keycodes
 * and modifiers. Installing the handler and registering the key are separate steps, and both are
 * needed before events are reported. Without an X11 display both return kHotkeyNoDisplay.
 */
#include "quorvel_app/platform/x11_hotkey_backend.hpp"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// xkb.h names a structure field "explicit"; renamed here so the C header parses as C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <memory>

#include "quorvel_app/platform/x11_keys.hpp"

namespace quorvel_app::platform {
namespace {

constexpr std::uint32_t kNumLockKeysym = 0xff7f;
// Caps Lock, Num Lock and the other lock-style bits never decide whether an event is our hot key.
constexpr std::uint16_t kComparedModifiers = 1 | 4 | 8 | 64;  // Shift, Control, Mod1, Mod4

// Null when there is no QGuiApplication or it runs on another platform plugin, such as Wayland. Qt
// owns the connection, so it is never closed here.
xcb_connection_t* qtConnection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// Holding a key down then yields presses only (no release in between), which the latch turns into one press.
void requestDetectableAutoRepeat(xcb_connection_t* connection) {
  // XKB requests are valid only after the client has announced its use of the extension, so this
  // goes first. Errors are ignored: without the flag the hot key still works, but auto-repeat
  // sends releases too.
  auto* extension = xcb_xkb_use_extension_reply(
      connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
  std::free(extension);
  constexpr std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
  std::free(xcb_xkb_per_client_flags_reply(
      connection, xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr));
}

using KeySymbols = std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)>;

// One keysym can sit on several physical keys, so all its keycodes are returned. The library's
// list ends with XCB_NO_SYMBOL and is freed by the caller; a keysym missing from the layout gives
// an empty result.
std::vector<std::uint8_t> keycodesOf(xcb_connection_t* connection, std::uint32_t keysym) {
  KeySymbols symbols(xcb_key_symbols_alloc(connection), &xcb_key_symbols_free);
  std::vector<std::uint8_t> found;
  if (!symbols) return found;
  std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(xcb_key_symbols_get_keycode(symbols.get(), keysym),
                                                             &std::free);
  for (auto* code = codes.get(); code && *code != XCB_NO_SYMBOL; ++code) found.push_back(*code);
  return found;
}

}  // namespace

X11HotkeyBackend::X11HotkeyBackend() {
  connection_ = qtConnection();
  if (!connection_) return;
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  if (screens.rem == 0) {
    connection_ = nullptr;
    return;
  }
  root_ = screens.data->root;
  requestDetectableAutoRepeat(connection_);
}

X11HotkeyBackend::~X11HotkeyBackend() {
  unregisterKey();
  removeHandler();
}

int X11HotkeyBackend::installHandler(std::function<void(HotkeyEventKind)> onEvent) {
  if (!connection_) return kHotkeyNoDisplay;
  onEvent_ = std::move(onEvent);
  // Installing again only swaps the callback; the filter is added once.
  if (!filterInstalled_) {
    qGuiApp->installNativeEventFilter(this);
    filterInstalled_ = true;
  }
  return 0;
}

void X11HotkeyBackend::removeHandler() {
  // The application object may already be gone at shutdown, hence the check.
  if (filterInstalled_ && qGuiApp) qGuiApp->removeNativeEventFilter(this);
  filterInstalled_ = false;
  onEvent_ = nullptr;
}

// The modifier bit that Num Lock sits on depends on the keyboard setup, so it is looked up each
// time; 0 means none was found.
std::uint16_t X11HotkeyBackend::numLockMask() const {
  const auto numLockCodes = keycodesOf(connection_, kNumLockKeysym);
  if (numLockCodes.empty()) return 0;
  std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> mapping(
      xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr), &std::free);
  if (!mapping) return 0;
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
  const int perModifier = mapping->keycodes_per_modifier;
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int i = 0; i < perModifier; ++i) {
      // The table has eight rows of perModifier keycodes, one row per modifier bit. With 4 per
      // row, a match at index 17 is row 4, slot 1, and gives the mask 1 << 4 = 16.
      const xcb_keycode_t code = codes[modifier * perModifier + i];
      for (auto numLock : numLockCodes) {
        if (code == numLock) return static_cast<std::uint16_t>(1 << modifier);
      }
    }
  }
  return 0;
}

int X11HotkeyBackend::registerKey(std::uint32_t keyCode, std::uint32_t modifiers) {
  // The previous key is released first, so it stays released even when the new one fails.
  unregisterKey();
  if (!connection_) return kHotkeyNoDisplay;
  const auto keysym = keysymForMacKeyCode(keyCode);
  if (!keysym) return kHotkeyUnknownKey;
  const auto codes = keycodesOf(connection_, *keysym);
  if (codes.empty()) return kHotkeyUnknownKey;
  baseModifiers_ = x11ModifiersForCarbonMask(modifiers);
  const auto variants = lockVariants(baseModifiers_, numLockMask());
  // Stored before grabbing, so that ungrabAll can undo a partly successful attempt.
  keycodes_ = codes;
  grabbedModifiers_ = variants;
  int status = 0;
  for (auto code : codes) {
    for (auto variant : variants) {
      auto cookie =
          xcb_grab_key_checked(connection_, 1, root_, variant, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      // The check waits for the server's answer to each grab. A combination held by another client
      // fails with BadAccess; the first error code is the one returned, and the remaining grabs
      // are still tried.
      if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
        if (status == 0) status = error->error_code;
        std::free(error);
      }
    }
  }
  if (status != 0) ungrabAll();
  return status;
}

void X11HotkeyBackend::unregisterKey() { ungrabAll(); }

void X11HotkeyBackend::ungrabAll() {
  if (connection_) {
    for (auto code : keycodes_) {
      for (auto variant : grabbedModifiers_) xcb_ungrab_key(connection_, code, root_, variant);
    }
    // Ungrab requests are only queued; without the flush the key could stay grabbed until
    // something else is sent.
    if (!keycodes_.empty()) xcb_flush(connection_);
  }
  keycodes_.clear();
  grabbedModifiers_.clear();
}

bool X11HotkeyBackend::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || keycodes_.empty()) return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  // The top bit only marks events sent by another client with SendEvent, so it is dropped before
  // comparing types.
  const auto type = event->response_type & ~0x80;
  if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
  // Press and release events share one layout, so this cast serves both.
  auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
  bool ours = false;
  for (auto code : keycodes_) ours = ours || code == key->detail;
  if (!ours) return false;
  if (type == XCB_KEY_RELEASE) {
    // The release counts whatever the modifiers (they are often let go first) and wherever it goes: once the
    // grab has ended it reaches the focused window, possibly the panel the press just showed, which still gets it.
    if (onEvent_) onEvent_(HotkeyEventKind::released);
    return key->event == root_;
  }
  // Only a press reported to the root window comes from the grab. With Control, Mod1, Mod4 and Num
  // Lock on Mod2 the state is 4 + 8 + 64 + 16 = 92, and masking with 77 leaves 76, equal to the
  // base modifiers.
  if (key->event != root_ || (key->state & kComparedModifiers) != baseModifiers_) return false;
  if (onEvent_) onEvent_(HotkeyEventKind::pressed);
  // True keeps the press from Qt, so no widget sees it.
  return true;
}

}  // namespace quorvel_app::platform
