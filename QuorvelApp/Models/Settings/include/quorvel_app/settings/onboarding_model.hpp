#pragma once
// The first-run window's model: the hot-key page (conflicts, the test) and the options page
// (launch at login, Alfred's habits). "完成" applies the choices and hands back to the app; when the login item
// refuses the choice, it stays on the page with the refusal shown beside the switch, which then shows the status in
// force, and the next "完成" goes on without it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/review/background.hpp"
#include "quorvel_app/review/signal.hpp"
#include "quorvel_app/settings/settings_store.hpp"
#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/login_item.hpp"
#include "quorvel_app/shell/settings.hpp"

namespace quorvel_app::settings {

enum class OnboardingPage { hotkey, options };
enum class OnboardingField { page, hotkeyTested, launchAtLogin, importAlfred, loginError };

class OnboardingModel {
 public:
  // Asks the engine for the hot key's conflicts and for Alfred, and reads the login item; both
  // questions count as "none" when they fail. `utility` runs the Alfred import.
  OnboardingModel(std::shared_ptr<const Engine> engine, std::shared_ptr<SettingsStore> settings,
                  std::shared_ptr<LoginItem> loginItem, HotkeySpec hotkey, std::function<void()> onFinished,
                  Background utility);

  OnboardingPage page() const { return page_; }
  bool hotkeyTested() const { return hotkeyTested_; }
  bool launchAtLogin() const { return launchAtLogin_; }
  bool importAlfred() const { return importAlfred_; }
  bool alfredFound() const { return alfredFound_; }
  // Why the last "完成" could not change the login item (the platform's text); none before that.
  const std::optional<std::string>& loginError() const { return loginError_; }
  const HotkeySpec& hotkey() const { return hotkey_; }
  const std::vector<std::string>& conflicts() const { return conflicts_; }
  // The warning naming the owners, or "" without conflicts.
  std::string conflictText() const;

  void setPage(OnboardingPage page);
  // Once tested it stays tested.
  void markHotkeyTested();
  void setLaunchAtLogin(bool on);
  void setImportAlfred(bool on);

  void finish();

  Signal<OnboardingField> changed;

 private:
  std::shared_ptr<const Engine> engine_;
  std::shared_ptr<SettingsStore> settings_;
  std::shared_ptr<LoginItem> loginItem_;
  HotkeySpec hotkey_;
  std::function<void()> onFinished_;
  Background utility_;
  OnboardingPage page_ = OnboardingPage::hotkey;
  bool hotkeyTested_ = false;
  bool launchAtLogin_ = false;
  bool importAlfred_ = false;
  bool alfredFound_ = false;
  std::optional<std::string> loginError_;
  std::vector<std::string> conflicts_;
};

}  // namespace quorvel_app::settings
