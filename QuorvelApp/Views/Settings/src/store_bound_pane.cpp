/*
 * Ties a pane to the store: a change of settings or last error asks for a refresh, until the
 * destructor disconnects both callbacks, which capture the bare pane.
 */
#include "panes.hpp"

namespace quorvel_app::settings_views {

StoreBoundPane::StoreBoundPane(std::shared_ptr<settings::SettingsStore> store) : store_(std::move(store)) {
  settingsWatch_ = store_->settingsChanged.connect([this] { refreshLater(); });
  errorWatch_ = store_->lastErrorChanged.connect([this] { refreshLater(); });
}

StoreBoundPane::~StoreBoundPane() {
  store_->settingsChanged.disconnect(settingsWatch_);
  store_->lastErrorChanged.disconnect(errorWatch_);
}

}  // namespace quorvel_app::settings_views
