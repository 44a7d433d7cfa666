#pragma once
// What the launcher panel asks of the desktop when it shows and hides: a short sound, and switching the keyboard
// to an ASCII-capable layout while the panel is up. Plain interfaces, so the launcher's model needs no Qt.

#include <string_view>

namespace quorvel_app::platform {

enum class SoundCue { show, hide };

// The system sound names of the cues: "Tink" and "Pop".
std::string_view soundName(SoundCue cue);

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  virtual void play(SoundCue cue) = 0;
};

class InputSourceSwitcher {
 public:
  virtual ~InputSourceSwitcher() = default;
  virtual bool needsSwitch() const = 0;
  virtual void switchToASCII() = 0;
  virtual void restore() = 0;
};

}  // namespace quorvel_app::platform
