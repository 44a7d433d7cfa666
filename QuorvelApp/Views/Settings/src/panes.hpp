#pragma once
// The five panes of the settings window, each built when it is selected and then kept up to date in place.

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "form.hpp"
#include "live_pane.hpp"
#include "quorvel_app/kit/tone.hpp"
#include "quorvel_app/settings/window_context.hpp"

namespace quorvel_app::settings_views {

struct PaneContext {
  std::shared_ptr<settings::WindowContext> window;
  std::function<void(const std::string&)> toast;
};

QWidget* makeGeneralPane(const PaneContext& context);
QWidget* makeAppearancePane(const PaneContext& context);
QWidget* makeAppsPane(const PaneContext& context);
QWidget* makeDataPane(const PaneContext& context);
QWidget* makeAboutPane(const PaneContext& context);

// What a notice bar says.
struct Notice {
  kit::Tone tone = kit::Tone::info;
  std::string title;
  std::string message;
  friend bool operator==(const Notice&, const Notice&) = default;
};
// A place for one notice bar, empty while there is nothing to say.
using NoticeRegion = LiveRegion<std::optional<Notice>>;

// One notice bar in `place` while `message` holds a value: `title` over the message, in `tone`.
void showNotice(NoticeRegion& place, kit::Tone tone, std::string_view title, const std::optional<std::string>& message,
                std::string_view identifier = {});
// "设置没有保存" with the store's last error, or nothing, in the region that the General, Appearance and About
// panes put first.
void showSettingsError(NoticeRegion& place, const settings::SettingsStore& store);

// A pane that shows the settings again whenever the store tells of a change.
class StoreBoundPane : public LivePane {
 public:
  explicit StoreBoundPane(std::shared_ptr<settings::SettingsStore> store);
  ~StoreBoundPane() override;

 protected:
  std::shared_ptr<settings::SettingsStore> store_;

 private:
  std::uint64_t settingsWatch_ = 0;
  std::uint64_t errorWatch_ = 0;
};

}  // namespace quorvel_app::settings_views
