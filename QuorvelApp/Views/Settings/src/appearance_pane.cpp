/*
 * Lets the user pick the colour scheme and switch the action hint, passing each change to the
 * bound settings store. build() makes the controls and keeps pointers to them, and refresh() later
 * sets them from the store, so what is shown follows the store rather than the last click. The
 * handlers write only to the store and leave the widgets to refresh().
 */
#include "panes.hpp"
#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/settings/general_pane_model.hpp"
#include "quorvel_app/settings/settings_texts.hpp"
#include "quorvel_app/shell/key_names.hpp"

namespace quorvel_app::settings_views {
namespace tx = settings::texts;
namespace {

class AppearancePane final : public StoreBoundPane {
 public:
  explicit AppearancePane(const PaneContext& context)
      : StoreBoundPane(context.window->settings), toast_(context.toast) {
    kit::identify(this, "settings.pane.appearance");
    // Runs here, once the members exist, so virtual calls made during setup reach this class's
    // overrides.
    setUp();
  }

 protected:
  void build(Form& form) override {
    errors_ = form.region<std::optional<Notice>>();
    Section scheme = form.section(kit::qs(tx::sectionAppearance));
    appearance_ =
        kit::choiceBar("settings.appearance",
                       {{"system", kit::qs(tx::appearanceSystem)},
                        {"light", kit::qs(tx::appearanceLight)},
                        {"dark", kit::qs(tx::appearanceDark)}},
                       {}, [this](const std::string& key) {
                         // A key that appearanceFromRaw() can't map saves nothing. The edit holds
                         // the local by reference, so it has to run before saveBound() returns.
                         if (const auto appearance = appearanceFromRaw(key))
                           settings::saveBound(*store_, toast_, [&](Settings& x) { x.appearance = *appearance; });
                       });
    scheme.row(kit::qs(tx::sectionAppearance), appearance_);
    Section hint = form.section({}, kit::qs(KeyNames::shortcutText(tx::actionHintFooter)));
    actionHint_ = hint.toggle(kit::qs(tx::actionHint), "settings.actionHint", [this](bool on) {
      settings::saveBound(*store_, toast_, [on](Settings& x) { x.showActionHint = on; });
    });
  }

  // Needs build() to have run, since the three pointers it dereferences or passes on are null
  // until then.
  void refresh() override {
    const Settings& s = store_->settings();
    showSettingsError(*errors_, *store_);
    appearance_->setSelection(kit::qs(rawValue(s.appearance)));
    showChecked(actionHint_, s.showActionHint);
  }

 private:
  settings::Toast toast_;
  NoticeRegion* errors_ = nullptr;
  kit::ChoiceBar* appearance_ = nullptr;
  QAbstractButton* actionHint_ = nullptr;
};

}  // namespace

QWidget* makeAppearancePane(const PaneContext& context) { return new AppearancePane(context); }

}  // namespace quorvel_app::settings_views
