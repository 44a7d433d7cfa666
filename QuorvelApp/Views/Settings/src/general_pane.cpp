#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>

#include "panes.hpp"
#include "quorvel_app/review_views/window_style.hpp"
#include "quorvel_app/settings/general_pane_model.hpp"
#include "quorvel_app/settings/pane_rules.hpp"
#include "quorvel_app/settings/settings_texts.hpp"
#include "quorvel_app/settings_views/hotkey_recorder.hpp"
#include "quorvel_app/settings_views/terminal_identity.hpp"
#include "quorvel_app/shell/key_names.hpp"

namespace quorvel_app::settings_views {
namespace ws = window_style;
namespace tx = settings::texts;
namespace {

class GeneralPane final : public StoreBoundPane {
public:
    explicit GeneralPane(const PaneContext& context)
        : StoreBoundPane(context.window->settings),
          context_(context),
          model_(context.window->engine, context.window->settings, context.window->loginItem, context.toast) {
        ws::identify(this, "settings.pane.general");
        watch_ = model_.changed.connect([this] { QTimer::singleShot(0, this, [this] { rebuild(); }); });
        model_.appear();
        rebuild();
    }
    ~GeneralPane() override { model_.changed.disconnect(watch_); }

protected:
    void build(Form& form) override {
        const Settings& s = store_->settings();
        addSettingsErrorBar(form, *store_);

        Section launcher = form.section(ws::qs(tx::sectionLauncher));
        launcher.row(ws::qs(tx::hotkeyRow), new HotkeyRecorder(s.hotkey, [this](const HotkeySpec& spec) {
                         model_.bind([spec](Settings& x) { x.hotkey = spec; });
                     }));
        if (!model_.conflicts().empty()) {
            QWidget* bar = ws::infoBar(ws::Tone::warning, ws::qs(model_.conflictText()), QString());
            ws::identify(bar, "settings.hotkey.warning");
            launcher.add(bar);
        }
        launcher.row(ws::qs(tx::positionRow),
                     ws::choiceBar("settings.position",
                                   {{"pointer_screen", ws::qs(tx::positionPointer)},
                                    {"main_screen", ws::qs(tx::positionMain)},
                                    {"remember", ws::qs(tx::positionRemember)}},
                                   std::string(rawValue(s.windowPosition)), [this](const std::string& key) {
                                       const auto position = windowPositionFromRaw(key);
                                       if (position) model_.bind([&](Settings& x) { x.windowPosition = *position; });
                                   }));
        std::vector<std::pair<std::string, QString>> counts;
        for (int n : ws::maxResultsChoices()) counts.emplace_back(std::to_string(n), QString::number(n));
        launcher.row(ws::qs(tx::maxResultsRow),
                     ws::choiceBar("settings.maxResults", counts, std::to_string(s.maxResults),
                                   [this](const std::string& key) {
                                       const std::int64_t n = std::stoll(key);
                                       model_.bind([n](Settings& x) { x.maxResults = n; });
                                   }));
        launcher.toggle(ws::qs(tx::clearOnHide), "settings.clearOnHide", s.clearOnHide,
                        [this](bool on) { model_.bind([on](Settings& x) { x.clearOnHide = on; }); });
        launcher.toggle(ws::qs(tx::asciiInput), "settings.asciiInput", s.switchToAsciiInput,
                        [this](bool on) { model_.bind([on](Settings& x) { x.switchToAsciiInput = on; }); });
        launcher.toggle(ws::qs(tx::sounds), "settings.sounds", s.sounds,
                        [this](bool on) { model_.bind([on](Settings& x) { x.sounds = on; }); });

        Section app = form.section(ws::qs(tx::sectionApplication));
        app.toggle(ws::qs(tx::loginItem), "settings.loginItem", model_.loginToggleOn(),
                   [this](bool on) { model_.setLoginItem(on); });
        if (model_.loginStatus() == LoginItemStatus::requiresApproval) {
            QWidget* bar = ws::infoBar(ws::Tone::warning, ws::qs(tx::loginApprovalTitle), ws::qs(tx::loginApprovalMessage),
                                       ws::qs(tx::openSystemSettings), [this] {
                                           // The login items' place on this desktop: the autostart folder.
                                           if (context_.window->desktop)
                                               context_.window->desktop->openFolder(
                                                   (QDir::homePath() + QStringLiteral("/.config/autostart")).toStdString());
                                       });
            ws::identify(bar, "settings.loginItem.warning");
            app.add(bar);
        }
        if (model_.loginError())
            app.add(ws::infoBar(ws::Tone::danger, ws::qs(tx::loginErrorTitle), ws::qs(*model_.loginError())));
        app.toggle(ws::qs(tx::menuBarIcon), "settings.menuBarIcon", s.showMenuBarIcon,
                   [this](bool on) { model_.bind([on](Settings& x) { x.showMenuBarIcon = on; }); });

        Section terminal = form.section(ws::qs(tx::sectionTerminal), ws::qs(KeyNames::shortcutText(tx::terminalFooter)));
        std::vector<std::pair<std::string, QString>> terminals{{"terminal", ws::qs(tx::terminalDefault)}};
        const std::string choice(settings::terminalChoiceKey(s.terminalApp));
        if (choice == "iterm") terminals.emplace_back("iterm", ws::qs(tx::terminalITerm));
        terminals.emplace_back("other", choice == "other" ? ws::qs(s.terminalApp) : ws::qs(tx::terminalOther));
        auto* picker = ws::choiceBar("settings.terminal", terminals, choice, [this](const std::string& key) {
            if (model_.chooseTerminal(key)) return;
            if (!context_.window->desktop) return;
            if (auto app = context_.window->desktop->chooseApplication()) model_.useTerminalApp(terminalIdentity(*app));
        });
        picker->setAccessibleDescription(ws::qs(s.terminalApp));
        terminal.row(ws::qs(tx::terminalRow), picker);

        Section shortcuts = form.section(ws::qs(tx::sectionShortcuts), ws::qs(KeyNames::shortcutText(tx::shortcutsFooter)), "settings.shortcuts");
        for (const auto& row : settings::shortcutRows()) shortcuts.row(ws::qs(row.title), ws::keyCap(ws::qs(KeyNames::shortcutText(row.keys))));

        Section account = form.section(ws::qs(tx::sectionAccount));
        account.toggle(ws::qs(tx::accountEntryHidden), "settings.accountEntryHidden", s.accountEntryHidden.value_or(false),
                       [this](bool on) { store_->setAccountEntryHidden(on); });
        QPushButton* open = ws::secondaryButton(ws::qs(tx::openAccount), ws::size("controlH"));
        ws::identify(open, "settings.openAccount");
        QObject::connect(open, &QPushButton::clicked, this, [this] {
            if (context_.window->openAccount) context_.window->openAccount();
        });
        account.row(ws::qs(tx::accountRow), open);
    }

private:
    PaneContext context_;
    settings::GeneralPaneModel model_;
    std::uint64_t watch_ = 0;
};

}  // namespace

QWidget* makeGeneralPane(const PaneContext& context) { return new GeneralPane(context); }

}  // namespace quorvel_app::settings_views
