#pragma once
// The General pane's state: hot-key conflicts, the login item and the terminal choice. Bound
// settings go through `bind`, which saves and confirms with a toast.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/review/signal.hpp"
#include "quorvel_app/settings/settings_store.hpp"
#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/login_item.hpp"

namespace quorvel_app::settings {

inline constexpr std::string_view kTerminalBundleId = "com.apple.Terminal";
inline constexpr std::string_view kITermBundleId = "com.googlecode.iterm2";

// The terminal chooser's option key for a stored terminal: "terminal", "iterm" or "other".
std::string_view terminalChoiceKey(std::string_view terminalApp);

using Toast = std::function<void(const std::string&)>;

// Saves one change through the store; "已保存" when it was saved (a refusal shows in the error bar).
void saveBound(SettingsStore& store, const Toast& toast, const std::function<void(Settings&)>& change);

class GeneralPaneModel {
 public:
  GeneralPaneModel(std::shared_ptr<const Engine> engine, std::shared_ptr<SettingsStore> settings,
                   std::shared_ptr<LoginItem> loginItem, Toast toast);
  ~GeneralPaneModel();
  GeneralPaneModel(const GeneralPaneModel&) = delete;
  GeneralPaneModel& operator=(const GeneralPaneModel&) = delete;

  LoginItemStatus loginStatus() const { return loginStatus_; }
  bool loginToggleOn() const;
  const std::optional<std::string>& loginError() const { return loginError_; }
  const std::vector<std::string>& conflicts() const { return conflicts_; }
  std::string conflictText() const;

  // What the pane runs when it appears.
  void appear();
  void refreshConflicts();
  void refreshLoginStatus();
  void setLoginItem(bool on);
  // "terminal" and "iterm" save at once; "other" answers false so the view asks for an application.
  bool chooseTerminal(std::string_view key);
  // A chosen application's bundle identifier; nothing (no identifier) changes nothing.
  void useTerminalApp(const std::optional<std::string>& bundleId);
  void bind(const std::function<void(Settings&)>& change) { saveBound(*settings_, toast_, change); }

  Signal<> changed;

 private:
  std::shared_ptr<const Engine> engine_;
  std::shared_ptr<SettingsStore> settings_;
  std::shared_ptr<LoginItem> loginItem_;
  Toast toast_;
  LoginItemStatus loginStatus_;
  std::optional<std::string> loginError_;
  std::vector<std::string> conflicts_;
  std::uint64_t hotkeyWatch_ = 0;
  HotkeySpec watchedHotkey_;
};

}  // namespace quorvel_app::settings
