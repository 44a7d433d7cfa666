#pragma once
// What the settings window's panes receive: built once by the app at start, the three router
// closures filled by `connectRouter`.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "quorvel_app/review/desktop.hpp"
#include "quorvel_app/settings/settings_store.hpp"
#include "quorvel_app/settings/update_checker.hpp"
#include "quorvel_app/shell/clock.hpp"
#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/login_item.hpp"
#include "quorvel_app/shell/main_queue.hpp"
#include "quorvel_app/shell/window_router.hpp"
#include "quorvel_app/shell/work_queue.hpp"

namespace quorvel_app::settings {

struct WindowContext {
  std::shared_ptr<const Engine> engine;
  std::shared_ptr<SettingsStore> settings;
  bool noOpen = false;
  std::optional<std::string> debugPickFolder;  // development mode only
  std::string dataDir;
  std::function<std::optional<EngineError>(const std::string& path)> openImport;
  std::function<void()> openRecovery;
  bool plainSecrets = false;  // development mode only
  std::function<void()> openAccount;
  std::shared_ptr<UpdateChecker> updateChecker;

  // What the Linux windows need besides: the desktop, the login item and the queues.
  std::shared_ptr<Desktop> desktop;
  std::shared_ptr<LoginItem> loginItem;
  std::shared_ptr<WorkQueue> workQueue;
  std::shared_ptr<MainQueue> mainQueue;
  std::shared_ptr<Timers> timers;
};

// Fills openImport, openRecovery and openAccount, each holding the router weakly: once the router
// is gone they do nothing (and openImport answers no error).
void connectRouter(WindowContext& context, const std::shared_ptr<WindowRouter>& router);

}  // namespace quorvel_app::settings
