#include <QTimer>

#include "panes.hpp"
#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/settings/settings_texts.hpp"

namespace quorvel_app::settings_views {

void addSettingsErrorBar(Form& form, const settings::SettingsStore& store) {
    if (!store.lastError()) return;
    QWidget* bar = new kit::InfoBar(kit::Tone::danger, kit::qs(settings::texts::notSavedTitle), kit::qs(store.lastError()->message));
    kit::identify(bar, "settings.error");
    form.add(bar);
}

StoreBoundPane::StoreBoundPane(std::shared_ptr<settings::SettingsStore> store) : store_(std::move(store)) {
    // Rebuilt on a later turn: the control that saved is still inside its own signal.
    auto later = [this] { QTimer::singleShot(0, this, [this] { rebuild(); }); };
    settingsWatch_ = store_->settingsChanged.connect(later);
    errorWatch_ = store_->lastErrorChanged.connect(later);
}

StoreBoundPane::~StoreBoundPane() {
    store_->settingsChanged.disconnect(settingsWatch_);
    store_->lastErrorChanged.disconnect(errorWatch_);
}

}  // namespace quorvel_app::settings_views
