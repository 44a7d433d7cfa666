/*
 * Builds the menu bar's rows from current state and runs the action behind a chosen row. rows
 * makes a fresh list on every call, and rescanTitle_ drives the rescan entry. A rescan goes from
 * the work queue, where the engine call runs, to the main queue for the result title, and then to
 * a timer that restores the usual title.
 */
#include "quorvel_app/shell/menu_bar_model.hpp"

#include "quorvel_app/shell/copy.hpp"
#include "quorvel_app/shell/texts.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app {
namespace {

// How long the rescan's result stays in place of the entry's title.
constexpr std::chrono::milliseconds kRescanResultShown{3000};

MenuRow item(std::string title, MenuAction action, std::string key, bool enabled) {
  return MenuRow{false, std::move(title), action, std::move(key), enabled};
}
MenuRow separator() { return MenuRow{true, {}, MenuAction::none, {}, false}; }

}  // namespace

// startRescan needs the object held by a shared_ptr: otherwise weak_from_this gives an empty
// pointer and the rescan's result is lost.
std::shared_ptr<MenuBarModel> MenuBarModel::create(std::shared_ptr<const Engine> engine, Callbacks callbacks,
                                                   MainQueue& mainQueue, WorkQueue& workQueue, Timers& timers) {
  return std::shared_ptr<MenuBarModel>(
      new MenuBarModel(std::move(engine), std::move(callbacks), mainQueue, workQueue, timers));
}

MenuBarModel::MenuBarModel(std::shared_ptr<const Engine> engine, Callbacks callbacks, MainQueue& mainQueue,
                           WorkQueue& workQueue, Timers& timers)
    : engine_(std::move(engine)),
      callbacks_(std::move(callbacks)),
      mainQueue_(mainQueue),
      workQueue_(workQueue),
      timers_(timers) {}

std::vector<MenuRow> MenuBarModel::rows() const {
  std::vector<MenuRow> rows;
  // accountHidden hides both the status line here and the account entry below; without a status,
  // its separator goes too.
  if (!accountHidden && accountStatus) {
    rows.push_back(item(*accountStatus, MenuAction::none, {}, false));
    rows.push_back(separator());
  }
  rows.push_back(item(std::string(texts::menuShowLauncher) + hotkeyText, MenuAction::showLauncher, {}, true));
  rows.push_back(item(std::string(texts::menuManager), MenuAction::openManager, "l", true));
  rows.push_back(item(std::string(texts::menuSettings), MenuAction::openSettings, ",", true));
  if (!accountHidden) rows.push_back(item(std::string(texts::menuAccount), MenuAction::openAccount, {}, true));
  // A set rescanTitle_ both replaces the text and disables the entry, so it stays disabled while
  // the result is shown.
  rows.push_back(item(rescanTitle_.value_or(std::string(texts::menuRescan)), MenuAction::rescan, {}, !rescanTitle_));
  rows.push_back(separator());
  rows.push_back(item(hotkeyRegistered
                          ? std::string(texts::menuHotkeyPrefix) + hotkeyText + std::string(texts::menuHotkeyActive)
                          : std::string(texts::menuHotkeyFailed),
                      MenuAction::none, {}, false));
  rows.push_back(separator());
  rows.push_back(item(Copy::quitTitle(), MenuAction::quit, "q", true));
  return rows;
}

void MenuBarModel::trigger(MenuAction action) {
  auto run = [](const std::function<void()>& callback) {
    // A callback may be unset; choosing its row then does nothing.
    if (callback) callback();
  };
  switch (action) {
    case MenuAction::showLauncher: run(callbacks_.onShowLauncher); break;
    case MenuAction::openManager: run(callbacks_.onOpenManager); break;
    case MenuAction::openSettings: run(callbacks_.onOpenSettings); break;
    case MenuAction::openAccount: run(onOpenAccount); break;
    case MenuAction::rescan: startRescan(); break;
    case MenuAction::quit: run(callbacks_.onQuit); break;
    case MenuAction::none: break;
  }
}

void MenuBarModel::setRescanTitle(std::optional<std::string> title) {
  rescanTitle_ = std::move(title);
  if (onChanged) onChanged();
}

void MenuBarModel::startRescan() {
  // The disabled entry is what keeps a second rescan from starting.
  if (rescanTitle_) return;
  setRescanTitle(std::string(texts::menuRescanning));
  std::weak_ptr<MenuBarModel> weak = weak_from_this();
  // The task holds the engine strongly, so the engine outlives the call, but the model only
  // weakly, so the model can go away meanwhile. The main queue is captured by reference and must
  // outlive the task.
  workQueue_.run(WorkPriority::userInitiated, [weak, engine = engine_, &mainQueue = mainQueue_] {
    auto summary = calls::catalogRescanSummary(*engine);
    // Stays empty when the call fails, which selects the failure title; a count of 0 is still a
    // success.
    std::optional<std::int64_t> apps;
    if (summary) apps = summary->apps;
    // rescanTitle_ has no lock, so the result is applied in a main queue task, not on the work
    // queue.
    mainQueue.post([weak, apps] {
      auto self = weak.lock();
      if (!self) return;
      self->setRescanTitle(apps ? std::string(texts::menuRescanFoundPrefix) + std::to_string(*apps) +
                                      std::string(texts::menuRescanFoundSuffix)
                                : std::string(texts::menuRescanFailed));
      self->timers_.after(kRescanResultShown, [weak] {
        if (auto again = weak.lock()) again->setRescanTitle(std::nullopt);
      });
    });
  });
}

}  // namespace quorvel_app
