#pragma once
// The input method frameworks of Linux desktops, as the input-source switch drives them over D-Bus. Every call
// blocks for at most `kInputMethodCallTimeoutMs`; make them on a thread of their own.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/platform/input_source_switch.hpp"

namespace quorvel_app::platform {

inline constexpr int kInputMethodCallTimeoutMs = 250;

// fcitx5's controller on the session bus: its input method is on (State() is 2) or off. Switching turns it off
// with Deactivate(), restoring turns it on again with Activate(); both act on the window fcitx5 last saw focused,
// so they wait until that is the panel. With one input state per window (fcitx5's default) a restore leaves the
// user's window alone: the switch never changed it. While fcitx5 lists the panel's input context but not as focused,
// `reannounceFocus` is called now and then: it has the Qt front end tell fcitx5 again which context has the focus.
std::unique_ptr<InputMethodPort> connectFcitx5(std::function<void()> reannounceFocus);

// IBus on its own bus (IBUS_ADDRESS, else what `ibus address` prints): the global engine, where the layout engines
// ("xkb:…") are the ASCII-capable ones. `preloaded` is the user's engine list, whose first layout engine is the
// one switched to.
std::unique_ptr<InputMethodPort> connectIbus(std::vector<std::string> preloaded);

// The user's preloaded IBus engines ("preload-engines" of org.freedesktop.ibus.general); empty when IBus's settings
// are not installed.
std::vector<std::string> ibusPreloadedEngines();

// The first framework that answers, fcitx5 before IBus; nothing when neither does.
std::unique_ptr<InputMethodPort> connectInputMethod(std::function<void()> reannounceFocus);

}  // namespace quorvel_app::platform
