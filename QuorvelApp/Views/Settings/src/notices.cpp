/*
 * Turns an optional message into a notice bar inside a live region: a message shows the bar, none
 * hides the region, and an unchanged notice keeps its widgets.
 */
#include "panes.hpp"
#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/settings/settings_texts.hpp"

namespace quorvel_app::settings_views {

void showNotice(NoticeRegion& place, kit::Tone tone, std::string_view title, const std::optional<std::string>& message,
                std::string_view identifier) {
  // A notice without a message still shows its bar.
  const auto notice = message ? std::optional<Notice>(Notice{tone, std::string(title), *message}) : std::nullopt;
  // Tone, title and message are compared together, but the identifier is not: a different
  // identifier alone would not rebuild the bar.
  place.show(notice, [&](QVBoxLayout& column, const std::optional<Notice>& shown) {
    if (!shown) return;
    QWidget* bar = new kit::InfoBar(shown->tone, kit::qs(shown->title), kit::qs(shown->message));
    if (!identifier.empty()) kit::identify(bar, identifier);
    column.addWidget(bar);
  });
}

void showSettingsError(NoticeRegion& place, const settings::SettingsStore& store) {
  const auto& error = store.lastError();
  showNotice(place, kit::Tone::danger, settings::texts::notSavedTitle,
             error ? std::optional<std::string>(error->message) : std::nullopt, "settings.error");
}

}  // namespace quorvel_app::settings_views
