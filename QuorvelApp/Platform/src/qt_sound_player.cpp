/*
 * Plays a short WAV file for each cue through a QSoundEffect that is created on the cue's first
 * play and kept in the cache for later ones. A cue whose file is missing stays silent and
 * unlogged, and since nothing is cached for it, the next play looks on disk again.
 */
#include "quorvel_app/platform/qt_sound_player.hpp"

#include <QUrl>

#include <filesystem>

#include "quorvel_app/shell/app_log.hpp"

namespace quorvel_app::platform {

std::string_view soundName(SoundCue cue) { return cue == SoundCue::show ? "Tink" : "Pop"; }

QtSoundPlayer::QtSoundPlayer(std::string soundsFolder, AppLog& log) : folder_(std::move(soundsFolder)), log_(log) {}

QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::play(SoundCue cue) {
  auto found = cache_.find(cue);
  if (found == cache_.end()) {
    const auto file = std::filesystem::path(folder_) / (std::string(soundName(cue)) + ".wav");
    // The error_code overload keeps a failed lookup from throwing; it just counts as no file.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return;
    auto effect = std::make_unique<QSoundEffect>();
    effect->setSource(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    effect->setVolume(0.3f);
    found = cache_.emplace(cue, std::move(effect)).first;
  }
  // Stopped first, so a cue still sounding starts again from the beginning.
  found->second->stop();
  found->second->play();
  log_.info("sound " + std::string(soundName(cue)));
}

}  // namespace quorvel_app::platform
