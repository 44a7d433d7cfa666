#pragma once
// A button that shows a hot key and records a new one: a click starts recording ("请按下组合键…"),
// Escape cancels, a key without ⌘, ⌥ or ⌃ beeps and keeps recording, any other key becomes the new
// hot key. Losing focus stops recording.

#include <QPushButton>

#include <functional>

#include "quorvel_app/shell/settings.hpp"

namespace quorvel_app::settings_views {

class HotkeyRecorder : public QPushButton {
 public:
  HotkeyRecorder(HotkeySpec spec, std::function<void(const HotkeySpec&)> recorded, QWidget* parent = nullptr);
  bool recording() const { return recording_; }
  // Shows `spec` as the hot key; a recording under way goes on.
  void setHotkey(HotkeySpec spec);
  void startRecording();

 protected:
  // While recording, every key is the recorder's: no window shortcut (the main menu's Ctrl+Q) takes it first.
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void stop();

  HotkeySpec spec_;
  std::function<void(const HotkeySpec&)> recorded_;
  bool recording_ = false;
};

}  // namespace quorvel_app::settings_views
