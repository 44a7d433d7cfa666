#pragma once
// The only way the front end opens one of its seven ordinary windows. At most one window per route: an open window
// is brought to the front, except that the quick editor and the review are always built anew; a window with
// unsaved or unconfirmed work asks before it closes; closing the last visible router window hides the app.
// The views implement RouterWindow and WindowFactory. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/main_queue.hpp"
#include "quorvel_app/shell/settings.hpp"
#include "quorvel_app/shell/work_queue.hpp"

namespace quorvel_app {

// Routes 0 to 6.
enum class AppWindow { settings, manager, review, quickEditor, onboarding, recovery, account };

std::optional<AppWindow> appWindowFromRaw(std::string_view raw);
std::string_view rawValue(AppWindow route);
// The accessibility identifier (objectName) of a route's window: its raw value + ".window".
std::string windowIdentifier(AppWindow route);
inline constexpr std::string_view settingsCloseIdentifier = "settings.window.close";
inline constexpr std::string_view managerConfirmIdentifier = "manager.confirm";

// What the quick editor opens.
struct QuickEditorRequest {
  enum class Kind { newCommand, alias, edit };
  Kind kind = Kind::newCommand;
  std::string text;            // newCommand: the query to start from; alias: the item key
  std::int64_t commandId = 0;  // edit

  static QuickEditorRequest newCommand(std::string query) { return {Kind::newCommand, std::move(query), 0}; }
  static QuickEditorRequest alias(std::string itemKey) { return {Kind::alias, std::move(itemKey), 0}; }
  static QuickEditorRequest edit(std::int64_t id) { return {Kind::edit, {}, id}; }
};

// What opens onboarding: the hot key to offer and the finishing callback.
struct OnboardingRequest {
  HotkeySpec hotkey;
  std::function<void()> onFinished;
};

// The bytes of a "review.open" reply: the review session to show.
struct ReviewReply {
  std::string bytes;
};

using WindowRequest = std::variant<std::monostate, ReviewReply, QuickEditorRequest, OnboardingRequest>;

// How a route's window looks: title, content size (points, width first), minimum size, style.
struct WindowSpec {
  std::string title;
  int width = 0;
  int height = 0;
  std::optional<int> minWidth;
  std::optional<int> minHeight;
  bool miniaturizable = false;
  bool resizable = false;
  std::string identifier;
};

// How a route's window looks; the quick editor's title follows its request ("编辑命令" or "新建命令").
WindowSpec windowSpec(AppWindow route, const WindowRequest& request = {});

// One window of the router, implemented by the views.
class RouterWindow {
 public:
  virtual ~RouterWindow() = default;
  virtual void bringToFront() = 0;  // raise, focus and activate the app
  virtual void center() = 0;
  virtual bool isVisible() const = 0;
  // A plain close that asks nothing; the window then reports WindowRouter::windowWillClose.
  virtual void close() = 0;
  // Closes without reporting to the router (the route's window is being replaced).
  virtual void closeDetached() = 0;
  // A user's close: the window asks WindowRouter::windowShouldClose first.
  virtual void performClose() = 0;

  // Work that must be confirmed before closing (the manager's unsaved draft, the account's unsaved recovery key):
  // shows the prompt, whose confirming choice calls `confirmedClose`, and answers true. Default: nothing held.
  virtual bool holdClose(const std::function<void()>& /*confirmedClose*/) { return false; }
  // Whether the window shows such a prompt for a close now. Default: never.
  virtual bool isHoldingClose() const { return false; }
  // The model's clean-up when the window closes (review: close the session; account: discard secrets).
  virtual void willClose() {}
  // A new window replaces this one (review: close the session first).
  virtual void replaced() {}
  // A new window wants to replace this one while it holds the user's changes: shows the prompt, whose discarding
  // choice calls `proceed` and whose keeping choice calls `keep`, and answers true. Default: nothing held.
  virtual bool holdReplace(const std::function<void()>& /*proceed*/, const std::function<void()>& /*keep*/) {
    return false;
  }
};

class WindowRouter;

// Builds the windows; implemented by the app over the real views (or placeholders).
class WindowFactory {
 public:
  virtual ~WindowFactory() = default;
  // The window of a route for its request; nullptr when the request does not fit the route (no window).
  virtual std::unique_ptr<RouterWindow> build(AppWindow route, const WindowRequest& request, WindowRouter& router) = 0;
  // Hides the application, handing the focus back to the previous one.
  virtual void hideApplication() = 0;
};

// Create with std::make_shared: deferred work holds the router weakly.
class WindowRouter : public std::enable_shared_from_this<WindowRouter> {
 public:
  WindowRouter(std::shared_ptr<const Engine> engine, MainQueue& mainQueue);
  ~WindowRouter();
  WindowRouter(const WindowRouter&) = delete;
  WindowRouter& operator=(const WindowRouter&) = delete;

  void setFactory(std::shared_ptr<WindowFactory> factory);

  // Opens or brings forward a route's window. A missing or mistyped request for review, quickEditor or
  // onboarding opens nothing.
  void show(AppWindow route, WindowRequest request = {});
  bool isOpen(AppWindow route) const;
  RouterWindow* window(AppWindow route) const;
  // A plain close of the route's window, when open.
  void closeWindow(AppWindow route);

  // Set by start-up.
  std::function<void(const std::string& alias)> onCommandSaved;
  std::function<void(std::int64_t count)> onReviewApplied;
  std::function<void(std::int64_t count)> onRecovered;

  // What the windows report: each closes its window, then calls the matching callback.
  void commandSaved(const std::string& alias);
  void reviewApplied(std::int64_t count);
  void recovered(std::int64_t count);

  // The window delegate.
  bool windowShouldClose(RouterWindow& window);
  void windowWillClose(RouterWindow& window);
  // The confirming choice of a close prompt: lets the next close pass, then closes the window on a later turn.
  void confirmedClose(RouterWindow& window);

  // The quit: every window holding work asks first, one after the other; the answer that lets a window close
  // closes it and goes on with the quit, and `done` runs once no window holds anything (at once when none does).
  // An answer that keeps the window drops the quit: nothing goes on with it until the next quit asks again.
  void closeAllForQuit(std::function<void()> done);
  // Whether the quit waits on the close prompt a window shows now. A prompt dismissed by its keeping answer, or one
  // the user's own close brought up since, is not the quit's.
  bool isQuitHeld() const;

  // Review entry points: send "review.open" and show the review with the reply. Answer the error, or nothing on
  // success (and for an empty path list, which sends nothing).
  std::optional<EngineError> openReview(const nlohmann::json& params);
  std::optional<EngineError> openReviewDroppedPaths(const std::vector<std::string>& paths);
  std::optional<EngineError> openReviewImportFile(const std::string& path);

  // The review of paths from outside (drops, the "add" URL): the engine reads the bundles they name, and a file
  // there may block its reader, so with a work queue set "review.open" runs there and the window opens on a later
  // turn of the main queue; a failure then reaches `onError` on the main thread. Without one it runs at once.
  void setWorkQueue(WorkQueue* work) { work_ = work; }
  void openReviewInBackground(std::string paramsJson, std::function<void(const EngineError&)> onError);
  void openReviewDroppedPaths(const std::vector<std::string>& paths, std::function<void(const EngineError&)> onError);

  const std::shared_ptr<const Engine>& engine() const { return engine_; }

 private:
  std::optional<AppWindow> routeOf(const RouterWindow* window) const;
  void replaceAndShow(AppWindow route, WindowRequest request);
  void discardRequest(const WindowRequest& request);
  void release(std::unique_ptr<RouterWindow> window);

  std::shared_ptr<const Engine> engine_;
  MainQueue& mainQueue_;
  WorkQueue* work_ = nullptr;
  std::shared_ptr<WindowFactory> factory_;
  std::map<AppWindow, std::unique_ptr<RouterWindow>> windows_;
  bool closeConfirmed_ = false;
  // The window whose prompt the last quit asked, until the quit goes on, the window goes or the user closes it.
  RouterWindow* quitAsked_ = nullptr;
};

}  // namespace quorvel_app
