#pragma once
// The Apps pane's state: rescans, scan roots, hidden items, system items and the input habits.
// Everything runs on the main thread except the rescan.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/review/background.hpp"
#include "quorvel_app/review/desktop.hpp"
#include "quorvel_app/review/signal.hpp"
#include "quorvel_app/settings/general_pane_model.hpp"
#include "quorvel_app/settings/settings_store.hpp"
#include "quorvel_app/shell/call_records.hpp"
#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/engine_info.hpp"

namespace quorvel_app::settings {

class AppsPaneModel : public std::enable_shared_from_this<AppsPaneModel> {
 public:
  static std::shared_ptr<AppsPaneModel> create(std::shared_ptr<const Engine> engine,
                                               std::shared_ptr<SettingsStore> settings, Toast toast,
                                               std::optional<std::string> debugPickFolder,
                                               std::shared_ptr<Desktop> desktop, Background background);
  ~AppsPaneModel();

  bool scanning() const { return scanning_; }
  const std::optional<std::string>& result() const { return result_; }
  const std::optional<std::string>& failure() const { return failure_; }
  const std::vector<RootStatus>& roots() const { return roots_; }
  const std::vector<HiddenItems::Entry>& hidden() const { return hidden_; }
  const std::vector<SystemItems::Entry>& systemItems() const { return systemItems_; }
  bool builtinRootOn(const std::string& path) const;

  // Reads the three lists; runs when the pane appears and after every settings change.
  void load();
  void rescan();
  void unhide(std::string key);
  void addRoot(std::string path);
  void pickFolder();
  void removeRoot(std::string path);
  void setBuiltinRoot(std::string path, bool enabled);
  void setSystemItem(SystemItems::Entry item, bool enabled);
  void clearHabits();

  Signal<> changed;

 private:
  AppsPaneModel(std::shared_ptr<const Engine> engine, std::shared_ptr<SettingsStore> settings, Toast toast,
                std::optional<std::string> debugPickFolder, std::shared_ptr<Desktop> desktop, Background background);
  void afterStoreChange();

  std::shared_ptr<const Engine> engine_;
  std::shared_ptr<SettingsStore> settings_;
  Toast toast_;
  std::optional<std::string> debugPickFolder_;
  std::shared_ptr<Desktop> desktop_;
  Background background_;
  std::uint64_t settingsWatch_ = 0;
  bool scanning_ = false;
  std::optional<std::string> result_;
  std::optional<std::string> failure_;
  std::vector<RootStatus> roots_;
  std::vector<HiddenItems::Entry> hidden_;
  std::vector<SystemItems::Entry> systemItems_;
};

}  // namespace quorvel_app::settings
