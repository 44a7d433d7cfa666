/*
 * Turns key presses into a hotkey while recording: Escape cancels, a press without a required
 * modifier is rejected and recording goes on, and an accepted one replaces spec_ and is passed to
 * onRecord.
 */
#include "quorvel_app/shell/hotkey_recorder_model.hpp"

#include "quorvel_app/shell/key_names.hpp"
#include "quorvel_app/shell/texts.hpp"

namespace quorvel_app {
namespace {

constexpr std::int64_t kEscapeKeyCode = 53;

}  // namespace

void HotkeyRecorderModel::setSpec(const HotkeySpec& spec) {
  if (!recording_) spec_ = spec;
}

HotkeyRecorderModel::KeyResult HotkeyRecorderModel::keyPressed(std::int64_t keyCode, std::int64_t modifiers) {
  if (!recording_) return KeyResult::notRecording;
  if (keyCode == kEscapeKeyCode) {
    recording_ = false;
    return KeyResult::cancelled;
  }
  // Other modifier bits are dropped, so they neither satisfy the check below nor get stored.
  const std::int64_t mask = modifiers & (modifier::command | modifier::shift | modifier::option | modifier::control);
  if ((mask & modifier::required) == 0) return KeyResult::rejected;
  spec_ = HotkeySpec{keyCode, mask};
  // Cleared before onRecord, so a handler that calls setSpec is not ignored.
  recording_ = false;
  if (onRecord) onRecord(spec_);
  return KeyResult::recorded;
}

std::string HotkeyRecorderModel::title() const {
  return recording_ ? std::string(texts::recorderPrompt) : KeyNames::hotkeyText(spec_);
}

std::string HotkeyRecorderModel::accessibilityValue() const { return KeyNames::hotkeyText(spec_); }

}  // namespace quorvel_app
