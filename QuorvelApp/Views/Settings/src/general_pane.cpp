#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>

#include "panes.hpp"
#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/settings/general_pane_model.hpp"
#include "quorvel_app/settings/pane_rules.hpp"
#include "quorvel_app/settings/settings_texts.hpp"
#include "quorvel_app/settings_views/hotkey_recorder.hpp"
#include "quorvel_app/settings_views/terminal_identity.hpp"
#include "quorvel_app/shell/key_names.hpp"

namespace quorvel_app::settings_views {
namespace tx = settings::texts;
namespace {

class GeneralPane final : public StoreBoundPane {
public:
    explicit GeneralPane(const PaneContext& context)
        : StoreBoundPane(context.window->settings),
          context_(context),
          model_(context.window->engine, context.window->settings, context.window->loginItem, context.toast) {
        kit::identify(this, "settings.pane.general");
        watch_ = model_.changed.connect([this] { QTimer::singleShot(0, this, [this] { rebuild(); }); });
        model_.appear();
        rebuild();
    }
    ~GeneralPane() override { model_.changed.disconnect(watch_); }

protected:
    void build(Form& form) override {
        const Settings& s = store_->settings();
        addSettingsErrorBar(form, *store_);

        Section launcher = form.section(kit::qs(tx::sectionLauncher));
        launcher.row(kit::qs(tx::hotkeyRow), new HotkeyRecorder(s.hotkey, [this](const HotkeySpec& spec) {
                         model_.bind([spec](Settings& x) { x.hotkey = spec; });
                     }));
        if (!model_.conflicts().empty()) {
            QWidget* bar = new kit::InfoBar(kit::Tone::warning, kit::qs(model_.conflictText()), QString());
            kit::identify(bar, "settings.hotkey.warning");
            launcher.add(bar);
        }
        launcher.row(kit::qs(tx::positionRow),
                     kit::choiceBar("settings.position",
                                   {{"pointer_screen", kit::qs(tx::positionPointer)},
                                    {"main_screen", kit::qs(tx::positionMain)},
                                    {"remember", kit::qs(tx::positionRemember)}},
                                   std::string(rawValue(s.windowPosition)), [this](const std::string& key) {
                                       const auto position = windowPositionFromRaw(key);
                                       if (position) model_.bind([&](Settings& x) { x.windowPosition = *position; });
                                   }));
        std::vector<std::pair<std::string, QString>> counts;
        for (int n : kit::maxResultsChoices()) counts.emplace_back(std::to_string(n), QString::number(n));
        launcher.row(kit::qs(tx::maxResultsRow),
                     kit::choiceBar("settings.maxResults", counts, std::to_string(s.maxResults),
                                   [this](const std::string& key) {
                                       const std::int64_t n = std::stoll(key);
                                       model_.bind([n](Settings& x) { x.maxResults = n; });
                                   }));
        launcher.toggle(kit::qs(tx::clearOnHide), "settings.clearOnHide", s.clearOnHide,
                        [this](bool on) { model_.bind([on](Settings& x) { x.clearOnHide = on; }); });
        launcher.toggle(kit::qs(tx::asciiInput), "settings.asciiInput", s.switchToAsciiInput,
                        [this](bool on) { model_.bind([on](Settings& x) { x.switchToAsciiInput = on; }); });
        launcher.toggle(kit::qs(tx::sounds), "settings.sounds", s.sounds,
                        [this](bool on) { model_.bind([on](Settings& x) { x.sounds = on; }); });

        Section app = form.section(kit::qs(tx::sectionApplication));
        app.toggle(kit::qs(tx::loginItem), "settings.loginItem", model_.loginToggleOn(),
                   [this](bool on) { model_.setLoginItem(on); });
        if (model_.loginStatus() == LoginItemStatus::requiresApproval) {
            QWidget* bar = new kit::InfoBar(kit::Tone::warning, kit::qs(tx::loginApprovalTitle), kit::qs(tx::loginApprovalMessage),
                                       kit::qs(tx::openSystemSettings), [this] {
                                           // The login items' place on this desktop: the autostart folder.
                                           if (context_.window->desktop)
                                               context_.window->desktop->openFolder(
                                                   (QDir::homePath() + QStringLiteral("/.config/autostart")).toStdString());
                                       });
            kit::identify(bar, "settings.loginItem.warning");
            app.add(bar);
        }
        if (model_.loginError())
            app.add(new kit::InfoBar(kit::Tone::danger, kit::qs(tx::loginErrorTitle), kit::qs(*model_.loginError())));
        app.toggle(kit::qs(tx::menuBarIcon), "settings.menuBarIcon", s.showMenuBarIcon,
                   [this](bool on) { model_.bind([on](Settings& x) { x.showMenuBarIcon = on; }); });

        Section terminal = form.section(kit::qs(tx::sectionTerminal), kit::qs(KeyNames::shortcutText(tx::terminalFooter)));
        std::vector<std::pair<std::string, QString>> terminals{{"terminal", kit::qs(tx::terminalDefault)}};
        const std::string choice(settings::terminalChoiceKey(s.terminalApp));
        if (choice == "iterm") terminals.emplace_back("iterm", kit::qs(tx::terminalITerm));
        terminals.emplace_back("other", choice == "other" ? kit::qs(terminalDisplayName(s.terminalApp)) : kit::qs(tx::terminalOther));
        auto* picker = kit::choiceBar("settings.terminal", terminals, choice, [this](const std::string& key) {
            if (model_.chooseTerminal(key)) return;
            if (!context_.window->desktop) return;
            if (auto app = context_.window->desktop->chooseApplication()) model_.useTerminalApp(terminalIdentity(*app));
        });
        picker->setAccessibleDescription(kit::qs(s.terminalApp));
        terminal.row(kit::qs(tx::terminalRow), picker);

        Section shortcuts = form.section(kit::qs(tx::sectionShortcuts), kit::qs(KeyNames::shortcutText(tx::shortcutsFooter)), "settings.shortcuts");
        for (const auto& row : settings::shortcutRows()) shortcuts.row(kit::qs(row.title), new kit::KeyCap(kit::qs(KeyNames::shortcutText(row.keys))));

        Section account = form.section(kit::qs(tx::sectionAccount));
        account.toggle(kit::qs(tx::accountEntryHidden), "settings.accountEntryHidden", s.accountEntryHidden.value_or(false),
                       [this](bool on) { store_->setAccountEntryHidden(on); });
        QPushButton* open = new kit::SecondaryButton(kit::qs(tx::openAccount), kit::size("controlH"));
        kit::identify(open, "settings.openAccount");
        QObject::connect(open, &QPushButton::clicked, this, [this] {
            if (context_.window->openAccount) context_.window->openAccount();
        });
        account.row(kit::qs(tx::accountRow), open);
    }

private:
    PaneContext context_;
    settings::GeneralPaneModel model_;
    std::uint64_t watch_ = 0;
};

}  // namespace

QWidget* makeGeneralPane(const PaneContext& context) { return new GeneralPane(context); }

}  // namespace quorvel_app::settings_views
