#include <QTimer>

#include "panes.hpp"
#include "quorvel_app/review_views/window_style.hpp"
#include "quorvel_app/settings/settings_texts.hpp"

namespace quorvel_app::settings_views {
namespace ws = window_style;

void addSettingsErrorBar(Form& form, const settings::SettingsStore& store) {
    if (!store.lastError()) return;
    QWidget* bar = ws::infoBar(ws::Tone::danger, ws::qs(settings::texts::notSavedTitle), ws::qs(store.lastError()->message));
    ws::identify(bar, "settings.error");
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
