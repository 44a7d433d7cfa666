#pragma once
// The launcher panel's behaviour from creation to shutdown: show, position, hide, a search on every keystroke, the
// selection, notices, key handling, activation and item actions. Main thread only; deferred work holds the
// controller weakly. Create with LauncherController::create.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/launcher/geometry.hpp"
#include "quorvel_app/launcher/item_actions.hpp"
#include "quorvel_app/launcher/ports.hpp"
#include "quorvel_app/launcher/surface.hpp"
#include "quorvel_app/shell/app_log.hpp"
#include "quorvel_app/shell/call_records.hpp"
#include "quorvel_app/shell/clock.hpp"
#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/item.hpp"
#include "quorvel_app/shell/launcher_port.hpp"
#include "quorvel_app/shell/main_queue.hpp"
#include "quorvel_app/shell/perf_log.hpp"
#include "quorvel_app/shell/window_router.hpp"
#include "quorvel_app/shell/work_queue.hpp"

namespace quorvel_app::launcher {

struct LauncherDeps {
  std::shared_ptr<Engine> engine;
  std::shared_ptr<LauncherSettings> settings;
  std::shared_ptr<LauncherSurface> surface;
  std::shared_ptr<ScreenSource> screens;
  std::shared_ptr<Pasteboard> pasteSource;  // what ⌘V reads (a named one in development mode)
  std::shared_ptr<Pasteboard> clipboard;    // the general pasteboard, where copies go
  std::shared_ptr<AlertPresenter> alerts;
  std::shared_ptr<SoundPlayer> sounds;
  std::shared_ptr<RunningApps> running;
  std::function<std::unique_ptr<InputSourceSwitcher>()> makeInputSwitcher;
  std::shared_ptr<MainQueue> mainQueue;
  std::shared_ptr<WorkQueue> workQueue;  // where launches run
  Timers* timers = nullptr;
  const Clock* clock = nullptr;
  PerfLog* perfLog = nullptr;
  AppLog* log = nullptr;
  std::function<LauncherMetrics()> metrics;  // looked up on every use
};

class LauncherController : public LauncherPort,
                           public LauncherEvents,
                           public std::enable_shared_from_this<LauncherController> {
 public:
  // How long Return (and ⌘Return's reveal) waits on the main thread for the engine before the panel is hidden
  // anyway; a launch that answers later still opens its window or brings its failure back in the info bar.
  static constexpr std::chrono::milliseconds kLaunchWait{40};
  static constexpr std::chrono::milliseconds kToastDuration{2600};

  static std::shared_ptr<LauncherController> create(LauncherDeps deps);
  LauncherController(const LauncherController&) = delete;
  LauncherController& operator=(const LauncherController&) = delete;

  void setRouter(std::weak_ptr<WindowRouter> router) { router_ = std::move(router); }

  // ---- LauncherPort ----
  void show(bool playSound) override;
  void show(const std::string& query) override;
  void hide(bool playSound) override;
  bool isVisible() const override;
  void refreshResults() override;
  void applyAppearance() override;
  void showInfo(const std::string& message) override;
  void setCommandsUnavailable(bool unavailable) override { commandsUnavailable_ = unavailable; }
  void clearUnavailableNotice() override;
  void warmUp() override;

  // ---- LauncherEvents ----
  void textChanged(Field field) override;
  bool fieldCommand(FieldCommand command, bool isRepeat) override;
  bool keyEquivalent(const KeyEquivalent& key) override;
  void lostKey() override;
  void dropped(const std::vector<std::string>& paths) override;
  void actionHintPressed() override;
  void infoBarClosed() override;
  void appearanceChanged() override;
  bool isItemRunning(const std::string& key) const override;

  // ---- operations (also reached from the keys and the actions menu) ----
  void showToast(const std::string& text);
  void layoutPanel();
  void activateSelection();
  std::optional<Item> currentItem() const;
  void openArgumentBar(const Item& item);
  void closeArgumentBar(bool focusSearch);
  void openActionsMenu();
  void perform(ItemAction action, const Item& item);
  void launch(const Item& item, std::vector<std::string> args);
  void confirmDangerous(const Item& item, std::function<void()> then);
  void openInternal(const std::string& name);
  void revealCurrent();
  void openCurrentInTerminal();
  void editCurrent();
  void copyCurrent();
  void hideItem(const Item& item);
  bool pasteText();
  void handleDrop(const std::vector<std::string>& paths);
  static std::optional<std::string> pasteboardText(const Pasteboard& pasteboard);

  // ---- state, for the views and tests ----
  const std::vector<Item>& items() const { return items_; }
  int selected() const { return selected_; }
  int visibleCount() const { return visibleCount_; }
  const std::optional<std::string>& infoMessage() const { return infoMessage_; }
  const std::optional<Item>& argumentItem() const { return argumentItem_; }
  bool menuOpen() const { return menuOpen_; }
  bool commandsUnavailable() const { return commandsUnavailable_; }

 private:
  explicit LauncherController(LauncherDeps deps);
  void wire();
  Settings settings() const { return deps_.settings->current(); }
  LauncherMetrics metrics() const { return deps_.metrics ? deps_.metrics() : LauncherMetrics{}; }
  void clearMessage();
  void position();
  void rememberPosition();
  bool handleSearchCommand(FieldCommand command, bool isRepeat);
  bool handleArgumentCommand(FieldCommand command);
  void hideThenShow(AppWindow route, WindowRequest request = {});
  // Runs `call` (a launch, or a reveal answering as one) on the work queue and waits kLaunchWait for it: an answer
  // in time hides the panel, opens the window it names or shows its failure; without one the panel hides, and a
  // late window or failure still comes back.
  void runThenHide(std::function<EngineResult<LaunchResult>()> call);
  void launchAnswered(const EngineResult<LaunchResult>& result);
  void quitItem(const Item& item);
  template <class F>
  void later(F task);

  LauncherDeps deps_;
  std::weak_ptr<WindowRouter> router_;
  std::vector<Item> items_;
  int selected_ = 0;
  int visibleCount_ = 0;
  std::optional<std::string> infoMessage_;
  bool commandsUnavailable_ = false;
  std::optional<Point> shownTopLeft_;
  std::unique_ptr<InputSourceSwitcher> inputSwitcher_;
  bool menuOpen_ = false;
  std::uint64_t shownAtNs_ = 0;
  bool reassertedKey_ = false;
  std::optional<Item> argumentItem_;
  std::int64_t toastGeneration_ = 0;
};

template <class F>
void LauncherController::later(F task) {
  deps_.mainQueue->post([weak = weak_from_this(), task = std::move(task)]() mutable {
    if (auto self = weak.lock()) task(*self);
  });
}

}  // namespace quorvel_app::launcher
