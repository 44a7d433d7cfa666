#pragma once
// The state of the hot-key recorder button of the settings and onboarding windows, without widgets: click to
// record, Escape cancels, a combination needs ⌘, ⌥ or ⌃ (shift alone does not count), losing focus ends recording.

#include <cstdint>
#include <functional>
#include <string>

#include "quorvel_app/shell/settings.hpp"

namespace quorvel_app {

class HotkeyRecorderModel {
 public:
  enum class KeyResult {
    notRecording,  // the view handles the key as usual
    cancelled,     // Escape: recording ends, the combination stays
    rejected,      // no required modifier: beep and keep recording
    recorded,      // the new combination is in spec() and onRecord was called
  };

  // Initially ⌥Space, not recording.
  HotkeyRecorderModel() = default;

  // Called with a recorded combination.
  std::function<void(const HotkeySpec&)> onRecord;

  const HotkeySpec& spec() const { return spec_; }
  // An outside change of the bound value; ignored while recording.
  void setSpec(const HotkeySpec& spec);
  bool isRecording() const { return recording_; }

  void startRecording() { recording_ = true; }
  void focusLost() { recording_ = false; }
  // A key with its Carbon modifier mask.
  KeyResult keyPressed(std::int64_t keyCode, std::int64_t modifiers);

  // "请按下组合键…" while recording, else the combination as the platform writes it (Alt+Space on Linux).
  std::string title() const;
  // Always the combination as the platform writes it.
  std::string accessibilityValue() const;

 private:
  HotkeySpec spec_{49, 0x800};
  bool recording_ = false;
};

}  // namespace quorvel_app
