/*
 * Turns a button into a recorder for a key combination. A click starts recording, and the next key
 * with a required modifier is stored, shown and reported; Escape or losing the keyboard ends it
 * with the old combination. `recording_` decides whether keys go to the recorder or to the
 * ordinary button.
 */
#include "quorvel_app/settings_views/hotkey_recorder.hpp"

#include <QApplication>
#include <QKeyEvent>

#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/settings/settings_texts.hpp"
#include "quorvel_app/settings_views/hotkey_keys.hpp"
#include "quorvel_app/shell/key_names.hpp"

namespace quorvel_app::settings_views {

HotkeyRecorder::HotkeyRecorder(HotkeySpec spec, std::function<void(const HotkeySpec&)> recorded, QWidget* parent)
    : QPushButton(parent), spec_(spec), recorded_(std::move(recorded)) {
  kit::identify(this, "settings.hotkey");
  setFont(kit::font("body", kit::FontWeight::medium));
  setFixedSize(160, kit::size("controlH"));
  setFocusPolicy(Qt::StrongFocus);
  kit::trackKeyboardFocus(this);  // its ring is the kit's rule: only for a focus the keyboard gave it
  setText(kit::qs(KeyNames::hotkeyText(spec_)));
  QObject::connect(this, &QPushButton::clicked, this, [this] { startRecording(); });
}

// While recording, the prompt stays on the button; the new value appears once stop() writes the
// text.
void HotkeyRecorder::setHotkey(HotkeySpec spec) {
  spec_ = spec;
  if (!recording_) setText(kit::qs(KeyNames::hotkeyText(spec_)));
}

void HotkeyRecorder::startRecording() {
  recording_ = true;
  setText(kit::qs(settings::texts::recording));
  setFocus(Qt::OtherFocusReason);
}

void HotkeyRecorder::stop() {
  recording_ = false;
  setText(kit::qs(KeyNames::hotkeyText(spec_)));
}

bool HotkeyRecorder::event(QEvent* event) {
  // Accepting the override makes Qt deliver the combination as a key press instead of firing a
  // shortcut bound to it.
  if (recording_ && event->type() == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  return QPushButton::event(event);
}

void HotkeyRecorder::keyPressEvent(QKeyEvent* event) {
  if (!recording_) {
    QPushButton::keyPressEvent(event);
    return;
  }
  const int key = event->key();
  if (key == Qt::Key_Escape) {
    stop();
    return;
  }
  if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
      key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_AltGr) {
    return;  // a modifier alone: wait for the key
  }
  const std::int64_t mask = carbonMaskFor(event->modifiers());
  const std::optional<std::int64_t> code = macKeyCodeForQtKey(key);
  // An unusable combination only beeps; recording goes on, so the user can try again at once.
  if ((mask & modifier::required) == 0 || !code) {
    QApplication::beep();
    return;
  }
  spec_ = HotkeySpec{*code, mask};
  // Stops before reporting, so a setHotkey() called from the callback already updates the button's
  // text.
  stop();
  if (recorded_) recorded_(spec_);
}

void HotkeyRecorder::focusOutEvent(QFocusEvent* event) {
  if (recording_) stop();
  QPushButton::focusOutEvent(event);
}

}  // namespace quorvel_app::settings_views
