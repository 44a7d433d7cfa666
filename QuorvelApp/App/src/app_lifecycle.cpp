// What the running app reacts to: engine events, the hot key, URLs, reopening and termination.
#include <type_traits>

#include "quorvel_app/app/app_delegate.hpp"
#include "quorvel_app/shell/key_names.hpp"
#include "quorvel_app/shell/typed_calls.hpp"
#include "quorvel_app/shell/url_route.hpp"
#include "wiring.hpp"

namespace quorvel_app::app {

// Keeps the hot key, the menu rows and the launcher in step with the settings and the engine, and
// takes the app down in order. Engine events arrive at handleEngineEvent, which renews the cached
// settings_ before the steps that read it: appearance, hot key and tray item. The hot-key, URL and
// quit callbacks hold the delegate weakly, so a late one does nothing. A quit goes from
// requestQuit through the router, which may hold it, to the desktop's terminate; willTerminate
// then closes the engine.
void AppDelegate::registerHotkey(const HotkeySpec& spec) {
  registeredHotkey_ = spec;
  if (!hotKeys_) hotKeys_ = std::make_unique<HotKeyCenter>(deps_.desktop.hotkeyBackend(), deps_.log);
  const bool registered = hotKeys_->registerHotkey(spec.keyCode, spec.modifiers, [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->hotkeyPressed();
  });
  if (!registered) deps_.log.warn("hotkey unavailable");
  hotkeyRegistered_ = registered;
  if (menuBar_) {
    menuBar_->hotkeyText = KeyNames::hotkeyText(spec);
    menuBar_->hotkeyRegistered = registered;
    rebuildMenu();
  }
}

void AppDelegate::applySettingsHotkey() {
  if (options_.testHotkey || !settings_) return;
  const HotkeySpec wanted = settings_->hotkey;
  // SettingsChanged comes for other settings too; an equal hot key returns here, so a mere
  // appearance change does not release and grab the key again. registeredHotkey_ is set even when
  // the registration failed, so a refused combination is not retried until the setting differs.
  if (registeredHotkey_ && *registeredHotkey_ == wanted) return;
  if (hotKeys_) hotKeys_->unregisterHotkey();
  registerHotkey(wanted);
}

void AppDelegate::hotkeyPressed() {
  // While onboarding is open a press only proves that the key works: the launcher stays closed and
  // nothing is marked for the perf log.
  if (router_ && router_->isOpen(AppWindow::onboarding)) {
    deps_.desktop.markOnboardingHotkeyTested();
    return;
  }
  deps_.perf.mark("hotkey");
  if (launcher_) launcher_->toggle(true);
}

void AppDelegate::showLauncherFromUser(bool playSound) {
  deps_.perf.mark("hotkey");
  if (launcher_) launcher_->show(playSound);
}

void AppDelegate::refreshIfVisible() {
  if (launcher_ && launcher_->isVisible()) launcher_->refreshResults();
}

void AppDelegate::refreshAccountStatus() {
  if (!engine_) return;
  const bool hidden = settings_ && settings_->accountEntryHidden.value_or(false);
  // Held weakly so that a job still waiting in the queue does not keep the engine alive after
  // closeEngine; the lock inside the job holds it just for the call.
  std::weak_ptr<const Engine> engine = engine_;
  auto self = shared_from_this();
  deps_.workQueue.run(WorkPriority::utility, [self, engine, hidden] {
    std::optional<SyncStatus> status;
    if (auto alive = engine.lock()) {
      if (auto fetched = calls::syncStatus(*alive)) status = *fetched;
    }
    // The menu model is changed on the main queue, not on the worker. A failed call or a closed
    // engine leaves status empty, which clears the account text just as disabled sync does.
    self->deps_.mainQueue->post([self, status, hidden] {
      if (!self->menuBar_) return;
      self->menuBar_->accountStatus =
          status && status->enabled ? std::optional<std::string>(status->text) : std::nullopt;
      self->menuBar_->accountHidden = hidden;
      self->rebuildMenu();
    });
  });
}

void AppDelegate::handleEngineEvent(const EngineEvent& event) {
  std::visit(
      [this](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, CatalogChanged>) {
          refreshIfVisible();
        } else if constexpr (std::is_same_v<T, EngineWarning>) {
          // Warnings the engine queued while it opened arrive here too, once the front end is up: the user sees
          // each of them, not only the log.
          deps_.log.warn("engine warning: " + value.message);
          deps_.desktop.showToast(value.message);
        } else if constexpr (std::is_same_v<T, SyncStatus>) {
          if (menuBar_) {
            menuBar_->accountStatus = value.enabled ? std::optional<std::string>(value.text) : std::nullopt;
            menuBar_->accountHidden = settings_ && settings_->accountEntryHidden.value_or(false);
            rebuildMenu();
          }
          deps_.notifications.post(notification::syncStatus, value);
        } else if constexpr (std::is_same_v<T, CommandsChanged>) {
          refreshIfVisible();
          deps_.notifications.post(notification::commandsChanged);
        } else if constexpr (std::is_same_v<T, SettingsChanged>) {
          if (engine_ && settings_) {
            // A failed read keeps the last good settings. A successful one is assigned into the
            // existing object, so the pointer the launcher got in start() sees the new values.
            if (auto fresh = calls::settingsGet(*engine_)) settings_ = *fresh;
          }
          // The settings windows' store takes the same value (silently when it already holds it).
          if (auto& host = windowsHost(); host && host->ready() && settings_)
            host->context()->settings->setSettings(*settings_);
          if (settings_) deps_.desktop.applyAppearance(settings_->appearance);
          if (launcher_) {
            launcher_->applyAppearance();
            refreshIfVisible();
          }
          applySettingsHotkey();
          if (menuBar_) setMenuBarVisible(settings_ ? settings_->showMenuBarIcon : true);
          refreshAccountStatus();
          deps_.notifications.post(notification::settingsChanged);
        } else if constexpr (std::is_same_v<T, AccountChanged>) {
          refreshAccountStatus();
          deps_.notifications.post(notification::accountChanged);
        }
      },
      event.value);
}

void AppDelegate::handleReopen() {
  // A menu model without a status item means the icon is hidden or there is no tray, so reopening
  // leads to the settings, where the icon can be turned on again.
  if (menuBar_ && !statusItem_) {
    if (router_) router_->show(AppWindow::settings);
    return;
  }
  showLauncherFromUser(false);
}

void AppDelegate::openURLs(const std::vector<std::string>& urls) {
  for (const auto& url : urls) applyURL(url);
}

void AppDelegate::applyURL(const std::string& url) {
  auto route = parseURLRoute(url, urlScheme(AppMode::current()));
  if (!route) {
    deps_.log.warn("url ignored");
    return;
  }
  // The branches below use launcher_ and router_ without null checks and rely on this guard.
  if (!isReady()) {
    deps_.log.warn("url ignored before ready");
    return;
  }
  deps_.log.info("url request");
  if (const auto* show = std::get_if<ShowRoute>(&*route)) {
    deps_.perf.mark("hotkey");
    launcher_->show(show->query);
  } else if (const auto* add = std::get_if<AddRoute>(&*route)) {
    const auto params = addRouteReviewParams(*add);
    if (!params) {
      deps_.log.warn("url add failed: internal");
      return;
    }
    // The engine reads the bundles the URL names off the main thread; the review opens when it answers.
    router_->openReviewInBackground(*params, [weak = weak_from_this()](const EngineError& error) {
      if (auto self = weak.lock()) self->deps_.log.warn("url add failed: " + error.code);
    });
  } else if (std::holds_alternative<SettingsRoute>(*route)) {
    router_->show(AppWindow::settings);
  } else {
    router_->show(AppWindow::account);
  }
}

void AppDelegate::terminationRequested() {
  deps_.log.info("SIGTERM received");
  // A first SIGTERM asks the windows like any quit; if a prompt then holds that quit, the next
  // SIGTERM ends the app at once.
  if (router_ && router_->isQuitHeld()) {
    deps_.log.info("quitting without waiting for the open prompt");
    deps_.desktop.terminate();
    return;
  }
  requestQuit();
}

void AppDelegate::requestQuit() {
  if (!router_) {
    deps_.desktop.terminate();
    return;
  }
  router_->closeAllForQuit([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->deps_.desktop.terminate();
  });
}

void AppDelegate::willTerminate() {
  // Reached from the end of the event loop and again from the destructor; the flag makes the
  // second call do nothing.
  if (terminated_ || !engine_) return;
  terminated_ = true;
  deps_.log.info("terminating");
  if (hotKeys_) hotKeys_->unregisterHotkey();
  closeEngine();
}

void AppDelegate::closeEngine() {
  // The log lets go of the engine before it closes, so no later line is sent to a closed engine.
  deps_.log.clearEngine();
  if (!engine_) return;
  // Closed explicitly because the router and the launcher were given the same shared pointer:
  // dropping this one alone need not end the engine.
  engine_->close();
  engine_.reset();
}

}  // namespace quorvel_app::app
