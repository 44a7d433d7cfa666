/*
 * Fills the context that the windows share and puts builders in front of the real ones, so that it
 * is filled by the time a window needs it. create() puts in the platform services, prepare() adds
 * the engine, the options and the update checker, and loadSettings() adds the store, which it
 * loads through that engine, so the order matters. A window request and attach() both run these
 * steps, and whichever comes first does the work. attach() also starts following the automatic
 * update setting, once at most.
 */
#include "quorvel_app/settings_views/windows_host.hpp"

#include <QCoreApplication>

#include <chrono>

#include "quorvel_app/settings/automatic_update_check.hpp"
#include "quorvel_app/settings/settings_texts.hpp"
#include "quorvel_app/settings_views/register_windows.hpp"
#include "quorvel_app/shell/app_log.hpp"
#include "quorvel_app/shell/typed_calls.hpp"
#include "quorvel_app/shell_views/placeholder_window.hpp"

namespace quorvel_app::settings_views {
namespace {

constexpr std::chrono::milliseconds kAutomaticCheckDelay{15'000};

LaunchOptions programOptions() {
  std::vector<std::string> arguments;
  const QStringList all = QCoreApplication::arguments();
  // Starts at 1 because the first argument is the program's own name.
  for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(all[i].toStdString());
  return LaunchOptions::parse(arguments);
}

// In place of a window that works on the settings when they cannot be read: the reason, and what still works.
std::unique_ptr<RouterWindow> settingsUnavailableWindow(AppWindow route, const WindowRequest& request,
                                                        WindowRouter& router, const EngineError& reason) {
  return shell_views::makeNoticeWindow(
      route, request, router,
      {std::string(settings::texts::settingsUnreadable), std::string(settings::texts::reasonPrefix) + reason.message,
       std::string(settings::texts::settingsUnreadableAdvice)});
}

}  // namespace

std::shared_ptr<WindowsHost> WindowsHost::create(std::shared_ptr<Desktop> desktop, std::shared_ptr<LoginItem> loginItem,
                                                 std::shared_ptr<WorkQueue> workQueue,
                                                 std::shared_ptr<MainQueue> mainQueue, std::shared_ptr<Timers> timers,
                                                 const Clock& clock) {
  auto context = std::make_shared<settings::WindowContext>();
  context->desktop = std::move(desktop);
  context->loginItem = std::move(loginItem);
  context->workQueue = std::move(workQueue);
  context->mainQueue = std::move(mainQueue);
  context->timers = std::move(timers);
  // prepare() and registerWith() call weak_from_this(), which works only while a shared_ptr owns
  // the host.
  return std::shared_ptr<WindowsHost>(new WindowsHost(std::move(context), clock));
}

WindowsHost::WindowsHost(std::shared_ptr<settings::WindowContext> context, const Clock& clock)
    : context_(std::move(context)), clock_(clock) {}

bool WindowsHost::prepare(WindowRouter& router, const LaunchOptions& options) {
  // A set engine marks the preparation as done: the options of the call that set it stay in force,
  // and later calls change nothing. While the router has no engine the result is false and a later
  // call can try again.
  if (context_->engine) return true;
  const auto& engine = router.engine();
  if (!engine) return false;
  context_->engine = engine;
  context_->noOpen = options.noOpen;
  // Both debug options count in development mode only; elsewhere they are reset whatever the
  // command line says.
  context_->debugPickFolder = AppMode::isDev() ? options.debugPickFolder : std::nullopt;
  context_->plainSecrets = AppMode::isDev() && options.debugPlainSecrets;
  // If the call fails, dataDir keeps the value it had and the preparation still goes on.
  if (auto info = calls::engineInfo(*engine)) context_->dataDir = info->dataDir;

  settings::UpdateCheckerHooks hooks =
      settings::queueHooks(context_->workQueue, context_->mainQueue, context_->timers, clock_);
  // The hooks do not keep the desktop alive. Once it is gone, copying does nothing and opening a
  // link reports false.
  std::weak_ptr<Desktop> desktop = context_->desktop;
  hooks.copyToClipboard = [desktop](const std::string& text) {
    if (auto d = desktop.lock()) d->copyText(text);
  };
  hooks.openURL = [desktop](const std::string& url) {
    auto d = desktop.lock();
    return d && d->openUrl(url);
  };
  hooks.logWarn = [](const std::string& line) { AppLog::shared().warn(line); };
  context_->updateChecker = settings::UpdateChecker::create(settings::updateCalling(engine), hooks);
  // A successful check stores its time in the settings: the About pane reads it from the store.
  std::weak_ptr<WindowsHost> weak = weak_from_this();
  // The host owns the context, the context the checker, and the checker this callback; a strong
  // pointer here would close that circle and none of them would be freed.
  context_->updateChecker->stateChanged.connect([weak] {
    if (auto self = weak.lock()) self->refreshSettings();
  });
  settings::connectRouter(*context_, router.shared_from_this());
  return true;
}

// Gives an error only when the load fails, and nothing when the store is there already or has just
// been loaded. A failure leaves the context without a store, so the next call tries again.
std::optional<EngineError> WindowsHost::loadSettings() {
  if (ready()) return std::nullopt;
  auto store = settings::SettingsStore::load(context_->engine);
  if (!store) return store.error();
  context_->settings = std::move(*store);
  return std::nullopt;
}

void WindowsHost::refreshSettings() {
  if (!ready()) return;
  // Puts the fresh values into the existing store, so those watching it stay connected. If the
  // engine gives no answer, the old values stay.
  if (auto fresh = calls::settingsGet(*context_->engine)) context_->settings->setSettings(std::move(*fresh));
}

void WindowsHost::registerWith(shell_views::WindowRegistry& registry,
                               std::function<void(const nlohmann::json&)> onCloud) {
  std::weak_ptr<WindowsHost> weak = weak_from_this();
  // The real builders run once the context is filled; a window asked for earlier gets the context filled first.
  // Review and recovery need the engine only: recovery above all must open whatever state the settings are in.
  // Settings and onboarding show their window only with the settings read; otherwise a window says why.
  auto inner = std::make_shared<shell_views::WindowRegistry>();
  // The inner registry gets the same context object, so its builders see whatever prepare() and
  // loadSettings() put in later.
  registerWindows(*inner, context_, std::move(onCloud));
  for (AppWindow route : {AppWindow::settings, AppWindow::review, AppWindow::onboarding, AppWindow::recovery}) {
    const bool needsSettings = route == AppWindow::settings || route == AppWindow::onboarding;
    registry.setBuilder(route,
                        [weak, inner, route, needsSettings](const WindowRequest& request,
                                                            WindowRouter& router) -> std::unique_ptr<RouterWindow> {
                          auto self = weak.lock();
                          if (!self || !self->prepare(router, programOptions())) return nullptr;
                          // With unreadable settings, the settings and onboarding routes end here
                          // with the notice, while review and recovery go on to the inner builder.
                          // With a store, its values are read again first, so each window opens on
                          // current ones.
                          if (auto unreadable = self->loadSettings()) {
                            if (needsSettings) return settingsUnavailableWindow(route, request, router, *unreadable);
                          } else {
                            self->refreshSettings();
                          }
                          return inner->build(route, request, router);
                        });
  }
  // The handler that knows the onboarding model sits in the inner registry, so the outer one
  // passes the press on.
  registry.setOnboardingHotkeyHandler([inner] { inner->onboardingHotkeyPressed(); });
}

void WindowsHost::attach(WindowRouter& router, const LaunchOptions& options) {
  // An error from loadSettings() counts as true here. A failed step therefore returns before
  // scheduled_ is set, and a later attach() can still schedule the check.
  if (!prepare(router, options) || loadSettings() || scheduled_) return;
  scheduled_ = true;
  // scheduled_ is already set at this point, so a launch with one of these options rules the check
  // out for later calls too.
  if (options.testHotkey || options.noOpen || options.perfLog) return;
  settings::followAutomaticUpdateSetting(context_->settings, context_->updateChecker, context_->timers,
                                         kAutomaticCheckDelay);
}

}  // namespace quorvel_app::settings_views
