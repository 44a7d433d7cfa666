#pragma once
// The menu of the menu-bar (tray) item as plain rows: the launcher, manager, settings and account entries, a manual
// rescan of the applications, the hot key's state and quit. The tray view draws rows() and sends the chosen row's
// action back through trigger(). Main thread only, except the rescan's engine call.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/shell/clock.hpp"
#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/main_queue.hpp"
#include "quorvel_app/shell/work_queue.hpp"

namespace quorvel_app {

enum class MenuAction { none, showLauncher, openManager, openSettings, openAccount, rescan, quit };

struct MenuRow {
  bool separator = false;
  std::string title;
  MenuAction action = MenuAction::none;
  std::string keyEquivalent;  // with Command; empty for none
  bool enabled = false;
  friend bool operator==(const MenuRow&, const MenuRow&) = default;
};

class MenuBarModel : public std::enable_shared_from_this<MenuBarModel> {
 public:
  struct Callbacks {
    std::function<void()> onShowLauncher;
    std::function<void()> onOpenSettings;
    std::function<void()> onOpenManager;
    std::function<void()> onQuit;
  };

  static std::shared_ptr<MenuBarModel> create(std::shared_ptr<const Engine> engine, Callbacks callbacks,
                                              MainQueue& mainQueue, WorkQueue& workQueue, Timers& timers);

  // Set by start-up after construction; the account entry does nothing without it.
  std::function<void()> onOpenAccount;
  // Called after every change the menu must be rebuilt for (the rescan's title changes).
  std::function<void()> onChanged;

  std::optional<std::string> accountStatus;
  bool accountHidden = false;
  std::string hotkeyText;
  bool hotkeyRegistered = true;
  const std::optional<std::string>& rescanTitle() const { return rescanTitle_; }

  // The rows in menu order, built afresh from the fields.
  std::vector<MenuRow> rows() const;
  // Runs a row's action.
  void trigger(MenuAction action);
  // "catalog.rescan" on a user-initiated queue; the entry shows its progress and result, then idles after 3.0 s.
  void startRescan();

 private:
  MenuBarModel(std::shared_ptr<const Engine> engine, Callbacks callbacks, MainQueue& mainQueue, WorkQueue& workQueue,
               Timers& timers);
  void setRescanTitle(std::optional<std::string> title);

  std::shared_ptr<const Engine> engine_;
  Callbacks callbacks_;
  MainQueue& mainQueue_;
  WorkQueue& workQueue_;
  Timers& timers_;
  std::optional<std::string> rescanTitle_;
};

}  // namespace quorvel_app
