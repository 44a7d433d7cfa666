/*
 * Shows the general settings and passes the user's changes on to the model or the store. build()
 * creates the controls once without most of their values, and refresh() fills them from the store
 * and the model, so a value travels from control to setting and only then back to the display.
 * Changes announced by the model queue a refresh for a later turn. Warnings, errors and the
 * terminal chooser sit in live regions, which build their widgets again only when the value they
 * show differs.
 */
#include <QDir>
#include <QPointer>
#include <QPushButton>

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

// The terminal chooser's options, each a key and its title.
using TerminalOptions = std::vector<std::pair<std::string, QString>>;

class GeneralPane final : public StoreBoundPane {
 public:
  // The order matters: the model is watched before appear() runs, so a change it announces is not
  // missed, and setUp() comes last because it calls build() and refresh(), which use the members.
  // Those virtual calls reach this class's versions because its own constructor body makes them.
  explicit GeneralPane(const PaneContext& context)
      : StoreBoundPane(context.window->settings),
        context_(context),
        model_(context.window->engine, context.window->settings, context.window->loginItem, context.toast) {
    kit::identify(this, "settings.pane.general");
    watch_ = model_.changed.connect([this] { refreshLater(); });
    model_.appear();
    setUp();
  }
  ~GeneralPane() override { model_.changed.disconnect(watch_); }

 protected:
  // Runs once, from setUp(). The choice bars get an empty selection and the switches stay off
  // here; the refresh that follows directly puts the stored values in.
  void build(Form& form) override {
    errors_ = form.region<std::optional<Notice>>();

    Section launcher = form.section(kit::qs(tx::sectionLauncher));
    hotkey_ = new HotkeyRecorder(store_->settings().hotkey, [this](const HotkeySpec& spec) {
      model_.bind([spec](Settings& x) { x.hotkey = spec; });
    });
    launcher.row(kit::qs(tx::hotkeyRow), hotkey_);
    conflicts_ = launcher.region<std::string>();
    position_ = kit::choiceBar("settings.position",
                               {{"pointer_screen", kit::qs(tx::positionPointer)},
                                {"main_screen", kit::qs(tx::positionMain)},
                                {"remember", kit::qs(tx::positionRemember)}},
                               {}, [this](const std::string& key) {
                                 // A key that names no position yields an empty optional, and the
                                 // setting is left as it was.
                                 const auto position = windowPositionFromRaw(key);
                                 if (position) model_.bind([&](Settings& x) { x.windowPosition = *position; });
                               });
    launcher.row(kit::qs(tx::positionRow), position_);
    std::vector<std::pair<std::string, QString>> counts;
    // The decimal text of a count serves as its key. A choice of 12, say, gets the key "12", which
    // std::stoll turns back into 12 for the setting, and refresh() selects it by the text "12"
    // again. A key that is not a number would make std::stoll throw, so only numbers may be listed
    // here.
    for (int n : kit::maxResultsChoices()) counts.emplace_back(std::to_string(n), QString::number(n));
    maxResults_ = kit::choiceBar("settings.maxResults", counts, {}, [this](const std::string& key) {
      const std::int64_t n = std::stoll(key);
      model_.bind([n](Settings& x) { x.maxResults = n; });
    });
    launcher.row(kit::qs(tx::maxResultsRow), maxResults_);
    clearOnHide_ = launcher.toggle(kit::qs(tx::clearOnHide), "settings.clearOnHide",
                                   [this](bool on) { model_.bind([on](Settings& x) { x.clearOnHide = on; }); });
    asciiInput_ = launcher.toggle(kit::qs(tx::asciiInput), "settings.asciiInput",
                                  [this](bool on) { model_.bind([on](Settings& x) { x.switchToAsciiInput = on; }); });
    sounds_ = launcher.toggle(kit::qs(tx::sounds), "settings.sounds",
                              [this](bool on) { model_.bind([on](Settings& x) { x.sounds = on; }); });

    Section app = form.section(kit::qs(tx::sectionApplication));
    // The login item goes through its own model call instead of bind(), since its state is more
    // than a stored flag: refresh() also reads a status and an error for it from the model.
    loginItem_ = app.toggle(kit::qs(tx::loginItem), "settings.loginItem", [this](bool on) { model_.setLoginItem(on); });
    loginApproval_ = app.region<bool>();
    loginError_ = app.region<std::optional<Notice>>();
    menuBarIcon_ = app.toggle(kit::qs(tx::menuBarIcon), "settings.menuBarIcon",
                              [this](bool on) { model_.bind([on](Settings& x) { x.showMenuBarIcon = on; }); });

    Section terminal = form.section(kit::qs(tx::sectionTerminal), kit::qs(KeyNames::shortcutText(tx::terminalFooter)));
    // The chooser is a region inside a row because its option titles change with the setting. The
    // fixed size policy keeps it at the size of its content, so the row's stretch takes the
    // remaining width.
    terminals_ = new LiveRegion<TerminalOptions>(0);
    terminals_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    terminal.row(kit::qs(tx::terminalRow), terminals_);

    Section shortcuts = form.section(kit::qs(tx::sectionShortcuts),
                                     kit::qs(KeyNames::shortcutText(tx::shortcutsFooter)), "settings.shortcuts");
    // These key caps are plain display: no pointer to them is kept and refresh() leaves them as
    // built.
    for (const auto& row : settings::shortcutRows())
      shortcuts.row(kit::qs(row.title), new kit::KeyCap(kit::qs(KeyNames::shortcutText(row.keys))));

    Section account = form.section(kit::qs(tx::sectionAccount));
    // This switch writes through the store directly, not through the model's bind().
    accountEntryHidden_ = account.toggle(kit::qs(tx::accountEntryHidden), "settings.accountEntryHidden",
                                         [this](bool on) { store_->setAccountEntryHidden(on); });
    QPushButton* open = new kit::SecondaryButton(kit::qs(tx::openAccount), kit::size("controlH"));
    kit::identify(open, "settings.openAccount");
    // The callback is looked up at the click, not when the pane is built, so it may be set on the
    // window later; while it is empty a click does nothing.
    QObject::connect(open, &QPushButton::clicked, this, [this] {
      if (context_.window->openAccount) context_.window->openAccount();
    });
    account.row(kit::qs(tx::accountRow), open);
  }

  // Sets every value again, whichever one changed. It must not trigger the controls' own handlers,
  // hence showChecked for the switches.
  void refresh() override {
    const Settings& s = store_->settings();
    showSettingsError(*errors_, *store_);
    hotkey_->setHotkey(s.hotkey);
    // The text itself is the region's value, so the bar is rebuilt when the wording changes, not
    // only when conflicts appear or vanish. An empty text adds no widget, which hides the region.
    const std::string conflict = model_.conflicts().empty() ? std::string() : model_.conflictText();
    conflicts_->show(conflict, [&](QVBoxLayout& column, const std::string& text) {
      if (text.empty()) return;
      QWidget* bar = new kit::InfoBar(kit::Tone::warning, kit::qs(text), QString());
      kit::identify(bar, "settings.hotkey.warning");
      column.addWidget(bar);
    });
    position_->setSelection(kit::qs(rawValue(s.windowPosition)));
    maxResults_->setSelection(QString::number(s.maxResults));
    showChecked(clearOnHide_, s.clearOnHide);
    showChecked(asciiInput_, s.switchToAsciiInput);
    showChecked(sounds_, s.sounds);
    showChecked(loginItem_, model_.loginToggleOn());
    showLoginApproval();
    showNotice(*loginError_, kit::Tone::danger, tx::loginErrorTitle, model_.loginError());
    showChecked(menuBarIcon_, s.showMenuBarIcon);
    showTerminals(s);
    // A setting that was never stored counts as off.
    showChecked(accountEntryHidden_, s.accountEntryHidden.value_or(false));
  }

 private:
  void showLoginApproval() {
    // Only the approval state decides whether the bar is there. With false the builder adds
    // nothing and the region stays hidden, taking no room between the switch and the error.
    const bool approval = model_.loginStatus() == LoginItemStatus::requiresApproval;
    loginApproval_->show(approval, [this](QVBoxLayout& column, bool shown) {
      if (!shown) return;
      QWidget* bar = new kit::InfoBar(kit::Tone::warning, kit::qs(tx::loginApprovalTitle),
                                      kit::qs(tx::loginApprovalMessage), kit::qs(tx::openSystemSettings), [this] {
                                        // The login items' place on this desktop: the autostart folder.
                                        if (context_.window->desktop)
                                          context_.window->desktop->openFolder(
                                              (QDir::homePath() + QStringLiteral("/.config/autostart")).toStdString(),
                                              [](bool) {});
                                      });
      kit::identify(bar, "settings.loginItem.warning");
      column.addWidget(bar);
    });
  }

  // The chooser's options follow the stored terminal: iTerm only while it is the one chosen, and "其他…" named
  // after the chosen application.
  void showTerminals(const Settings& s) {
    // The list is also the value the region compares. With "iterm" stored it has three entries,
    // otherwise two; with "other" stored, the last entry carries the chosen application's name, so
    // picking a different application changes the list and rebuilds the chooser.
    TerminalOptions options{{"terminal", kit::qs(tx::terminalDefault)}};
    const std::string choice(settings::terminalChoiceKey(s.terminalApp));
    if (choice == "iterm") options.emplace_back("iterm", kit::qs(tx::terminalITerm));
    options.emplace_back("other",
                         choice == "other" ? kit::qs(terminalDisplayName(s.terminalApp)) : kit::qs(tx::terminalOther));
    // show() runs this builder before it returns, so capturing `choice` by reference is fine here;
    // the inner handler lives longer and captures only `this`. The very first call always builds,
    // which is why terminalPicker_ is set by the time it is used below.
    terminals_->show(options, [&](QVBoxLayout& column, const TerminalOptions& shown) {
      terminalPicker_ = kit::choiceBar("settings.terminal", shown, choice, [this](const std::string& key) {
        // True means the model has dealt with the key and nothing more is needed; otherwise the
        // user has to pick an application first.
        if (model_.chooseTerminal(key)) return;
        if (context_.window->desktop)
          context_.window->desktop->chooseApplication([pane = QPointer<GeneralPane>(this)](const std::string& app) {
            // The answer may come after the pane has been destroyed; the QPointer is then null and
            // the choice is dropped.
            if (pane) pane->model_.useTerminalApp(terminalIdentity(app));
          });
        // Until the picker hands an application over, the setting stays: the chooser shows the stored one.
        refreshLater();
      });
      column.addWidget(terminalPicker_);
    });
    // Needed even when the region kept its widgets. If the user clicks "other" while "terminal" is
    // stored and then cancels, the options are unchanged, so only this call moves the selection
    // back.
    terminalPicker_->setSelection(kit::qs(choice));
    terminalPicker_->setAccessibleDescription(kit::qs(s.terminalApp));
  }

  PaneContext context_;
  settings::GeneralPaneModel model_;
  std::uint64_t watch_ = 0;
  NoticeRegion* errors_ = nullptr;
  HotkeyRecorder* hotkey_ = nullptr;
  LiveRegion<std::string>* conflicts_ = nullptr;
  kit::ChoiceBar* position_ = nullptr;
  kit::ChoiceBar* maxResults_ = nullptr;
  QAbstractButton* clearOnHide_ = nullptr;
  QAbstractButton* asciiInput_ = nullptr;
  QAbstractButton* sounds_ = nullptr;
  QAbstractButton* loginItem_ = nullptr;
  LiveRegion<bool>* loginApproval_ = nullptr;
  NoticeRegion* loginError_ = nullptr;
  QAbstractButton* menuBarIcon_ = nullptr;
  LiveRegion<TerminalOptions>* terminals_ = nullptr;
  // Belongs to the current widgets of terminals_ and is replaced whenever they are rebuilt, so no
  // copy of this pointer should be kept.
  kit::ChoiceBar* terminalPicker_ = nullptr;
  QAbstractButton* accountEntryHidden_ = nullptr;
};

}  // namespace

// No parent is passed, so the caller has to place the pane in a parent or delete it.
QWidget* makeGeneralPane(const PaneContext& context) { return new GeneralPane(context); }

}  // namespace quorvel_app::settings_views
