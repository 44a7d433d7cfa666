#include "panes.hpp"
#include "quorvel_app/review_views/window_style.hpp"
#include "quorvel_app/settings/general_pane_model.hpp"
#include "quorvel_app/settings/settings_texts.hpp"
#include "quorvel_app/shell/key_names.hpp"

namespace quorvel_app::settings_views {
namespace ws = window_style;
namespace tx = settings::texts;
namespace {

class AppearancePane final : public StoreBoundPane {
public:
    explicit AppearancePane(const PaneContext& context) : StoreBoundPane(context.window->settings), toast_(context.toast) {
        ws::identify(this, "settings.pane.appearance");
        rebuild();
    }

protected:
    void build(Form& form) override {
        const Settings& s = store_->settings();
        addSettingsErrorBar(form, *store_);
        Section scheme = form.section(ws::qs(tx::sectionAppearance));
        scheme.row(ws::qs(tx::sectionAppearance),
                   ws::choiceBar("settings.appearance",
                                 {{"system", ws::qs(tx::appearanceSystem)},
                                  {"light", ws::qs(tx::appearanceLight)},
                                  {"dark", ws::qs(tx::appearanceDark)}},
                                 std::string(rawValue(s.appearance)), [this](const std::string& key) {
                                     if (const auto appearance = appearanceFromRaw(key))
                                         settings::saveBound(*store_, toast_, [&](Settings& x) { x.appearance = *appearance; });
                                 }));
        Section hint = form.section({}, ws::qs(KeyNames::shortcutText(tx::actionHintFooter)));
        hint.toggle(ws::qs(tx::actionHint), "settings.actionHint", s.showActionHint, [this](bool on) {
            settings::saveBound(*store_, toast_, [on](Settings& x) { x.showActionHint = on; });
        });
    }

private:
    settings::Toast toast_;
};

}  // namespace

QWidget* makeAppearancePane(const PaneContext& context) { return new AppearancePane(context); }

}  // namespace quorvel_app::settings_views
