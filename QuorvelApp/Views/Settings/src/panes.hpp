#pragma once
// The five panes of the settings window, each built afresh when it is selected.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "form.hpp"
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

// "设置没有保存" with the store's last error, or nothing; the General, Appearance and About panes
// put it first.
void addSettingsErrorBar(Form& form, const settings::SettingsStore& store);

// A pane that rebuilds whenever the settings store tells of a change (and on `also`).
class StoreBoundPane : public RebuildingPane {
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
