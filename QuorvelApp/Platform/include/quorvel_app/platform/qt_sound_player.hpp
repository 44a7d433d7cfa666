#pragma once
// The cues through QSoundEffect at volume 0.3, read from "<Name>.wav" in a sounds folder (the bundle's
// Resources/sounds). A cue without its file plays nothing and logs nothing; the next play looks again.

#include <QSoundEffect>

#include <map>
#include <memory>
#include <string>

#include "quorvel_app/platform/feedback.hpp"

namespace quorvel_app {
class AppLog;
}

namespace quorvel_app::platform {

class QtSoundPlayer final : public SoundPlayer {
 public:
  QtSoundPlayer(std::string soundsFolder, AppLog& log);
  ~QtSoundPlayer() override;
  void play(SoundCue cue) override;

 private:
  std::string folder_;
  AppLog& log_;
  std::map<SoundCue, std::unique_ptr<QSoundEffect>> cache_;
};

}  // namespace quorvel_app::platform
