#include "panes.hpp"
#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/settings/settings_texts.hpp"

namespace quorvel_app::settings_views {

void showNotice(Region& place, kit::Tone tone, std::string_view title, const std::optional<std::string>& message,
                std::string_view identifier) {
    // A notice without a message still shows its bar.
    const QString shape = message ? QStringLiteral("notice:") + kit::qs(*message) : QString();
    place.reshape(shape, [&](QVBoxLayout& column) {
        QWidget* bar = new kit::InfoBar(tone, kit::qs(title), kit::qs(*message));
        if (!identifier.empty()) kit::identify(bar, identifier);
        column.addWidget(bar);
    });
}

void showSettingsError(Region& place, const settings::SettingsStore& store) {
    const auto& error = store.lastError();
    showNotice(place, kit::Tone::danger, settings::texts::notSavedTitle,
               error ? std::optional<std::string>(error->message) : std::nullopt, "settings.error");
}

}  // namespace quorvel_app::settings_views
