// Launching, the confirmation of dangerous items, the item actions, paste and dropped files.
#include <charconv>
#include <condition_variable>
#include <mutex>

#include "quorvel_app/launcher/launcher_controller.hpp"
#include "quorvel_app/launcher/launcher_texts.hpp"
#include "quorvel_app/launcher/text_rules.hpp"
#include "quorvel_app/shell/texts.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app::launcher {

namespace {

// The engine's own message; a reply the front end could not read counts as "any other failure".
std::string failureText(const EngineError& error, std::string_view fallback) {
  if (error.message.empty() || (error.code == "internal" && error.message == quorvel_app::texts::badFormat)) {
    return std::string(fallback);
  }
  return error.message;
}

// The last non-empty ":"-separated segment of a command key, read as a signed decimal id.
std::optional<std::int64_t> commandIdOfKey(std::string_view key) {
  // Empty segments never replace `last`, so "cmd:42:" still yields 42. The min turns "no further
  // colon" into the end of the key, after which start passes the size and the loop ends.
  std::string_view last;
  std::size_t start = 0;
  while (start <= key.size()) {
    const std::size_t end = std::min(key.find(':', start), key.size());
    if (end > start) last = key.substr(start, end - start);
    start = end + 1;
  }
  if (last.empty()) return std::nullopt;
  std::int64_t id = 0;
  const auto [ptr, ec] = std::from_chars(last.data(), last.data() + last.size(), id);
  // The whole segment has to be a number that fits: "12a" parses as far as 12 but leaves ptr short
  // of the end and is refused.
  if (ec != std::errc() || ptr != last.data() + last.size()) return std::nullopt;
  return id;
}

// One engine call, shared between the worker that runs it and the main thread that waits a moment for it.
struct PendingCall {
  std::mutex mutex;
  std::condition_variable answered;
  std::optional<EngineResult<LaunchResult>> result;
  // Set under the mutex by whichever side takes the answer, the waiting thread or the posted task,
  // so one answer is acted on once.
  bool handled = false;
};

}  // namespace

void LauncherController::launch(const Item& item, std::vector<std::string> args) {
  // The query is read and copied here, before the work leaves this thread; hiding the panel may
  // empty the field while the call still runs.
  LaunchParams params{item.key, deps_.surface->searchText(), std::move(args)};
  runThenHide([engine = deps_.engine, params] { return calls::launch(*engine, params); });
}

// Runs the call on the work queue and waits at most kLaunchWait for it. An answer in time goes to
// launchAnswered with the panel still up. A late one finds the panel already hidden: success
// changes nothing more, an internal window is opened, and a failure brings the panel back with its
// message.
void LauncherController::runThenHide(std::function<EngineResult<LaunchResult>()> call) {
  auto pending = std::make_shared<PendingCall>();
  // The open tool (or the file manager) can hold a call for seconds; it runs off the main thread so the panel
  // never freezes.
  deps_.workQueue->run(WorkPriority::userInitiated,
                       [call = std::move(call), pending, main = deps_.mainQueue, weak = weak_from_this()] {
                         // The call runs without the mutex: wait_for has to take the mutex again
                         // when it times out, and would otherwise stay blocked until the call
                         // ended.
                         auto result = call();
                         {
                           std::lock_guard lock(pending->mutex);
                           pending->result = std::move(result);
                         }
                         pending->answered.notify_all();
                         // Posted for every answer, even one the waiting thread takes, because the
                         // worker cannot tell whether the wait has run out; `handled` sorts that
                         // out.
                         main->post([weak, pending] {
                           auto self = weak.lock();
                           if (!self) return;
                           {
                             std::lock_guard lock(pending->mutex);
                             if (pending->handled) return;
                             pending->handled = true;
                           }
                           // Read without the lock: the worker stored the result before posting
                           // this task and doesn't touch it again.
                           const auto& r = *pending->result;
                           if (r) {
                             if (r->internal) self->openInternal(*r->internal);
                             return;
                           }
                           // The panel was hidden while the call ran: bring it back with the failure.
                           if (!self->isVisible()) self->show(false);
                           // Comes after show(), so the failure replaces the notice about
                           // unavailable commands that show() may have put up.
                           self->showInfo(failureText(r.error(), texts::cannotOpen));
                         });
                       });
  std::unique_lock lock(pending->mutex);
  // The predicate covers an answer that arrives before the wait begins as well as spurious
  // wake-ups.
  if (!pending->answered.wait_for(lock, kLaunchWait, [&] { return pending->result.has_value(); })) {
    // Released before hiding, so the worker can store its result without waiting for the panel.
    // `handled` stays false, which leaves the answer to the posted task.
    lock.unlock();
    hide(false);
    return;
  }
  pending->handled = true;
  // Copied so that the mutex is free while launchAnswered changes the panel or opens a window.
  const auto result = *pending->result;
  lock.unlock();
  launchAnswered(result);
}

void LauncherController::launchAnswered(const EngineResult<LaunchResult>& result) {
  if (!result) {
    showInfo(failureText(result.error(), texts::cannotOpen));
    return;
  }
  if (result->internal) {
    openInternal(*result->internal);
    return;
  }
  hide(false);
}

void LauncherController::openInternal(const std::string& name) {
  // With the router gone there is no window to open, so the panel stays as it is.
  if (router_.expired()) return;
  if (name == "settings") {
    hideThenShow(AppWindow::settings);
  } else if (name == "manager") {
    hideThenShow(AppWindow::manager);
  } else if (name == "new_command") {
    hideThenShow(AppWindow::quickEditor, QuickEditorRequest::newCommand(""));
  } else {
    deps_.log->warn(texts::unknownInternalWindow);
  }
}

void LauncherController::confirmDangerous(const Item& item, std::function<void()> then) {
  Confirmation c;
  c.message = std::string(texts::confirmPrefix) + item.title + std::string(texts::confirmSuffix);
  c.informative = texts::confirmInformative;
  c.primary = texts::confirmPrimary;
  c.cancel = texts::confirmCancel;
  // Set before the confirmation appears, because it takes the keyboard and lostKey passes this
  // flag on when deciding how the panel responds.
  menuOpen_ = true;
  deps_.alerts->confirm(c, [weak = weak_from_this(), then = std::move(then)](bool confirmed) {
    auto self = weak.lock();
    if (!self) return;
    // Cleared before `then` runs, so a launch started from here meets the ordinary rules for
    // losing the keyboard.
    self->menuOpen_ = false;
    if (confirmed) then();
    // The confirmation had the keyboard: whatever it led to, a panel still up (a cancel, a failed launch) takes
    // it back, or paste and copy would act without knowing which field the keys go to.
    if (self->isVisible()) self->deps_.surface->present(self->argumentItem_ ? Field::arguments : Field::search);
  });
}

// Shown or not, the file manager answers like an open tool, so the panel meets a reveal as it meets a launch.
void LauncherController::revealCurrent() {
  const auto item = currentItem();
  if (!item) return;
  runThenHide([engine = deps_.engine, key = item->key]() -> EngineResult<LaunchResult> {
    auto shown = calls::reveal(*engine, key);
    if (!shown) return std::unexpected(shown.error());
    // An empty result names no internal window, so a successful reveal ends like a successful
    // launch, with the panel hidden.
    return LaunchResult{};
  });
}

void LauncherController::openCurrentInTerminal() {
  const auto item = currentItem();
  if (!item) return;
  const auto actions = actionsFor(*item, false);
  // Checks the item's own rules before calling the engine, so an item that doesn't offer the
  // terminal is left alone. Passing false is enough, since the running state only adds quit.
  if (std::find(actions.begin(), actions.end(), ItemAction::terminal) == actions.end()) return;
  if (auto r = calls::itemOpenInTerminal(*deps_.engine, item->key); r) {
    hide(false);
  } else {
    showInfo(failureText(r.error(), texts::cannotOpen));
  }
}

// Copying leaves the panel open: success shows a toast, failure shows the info bar and leaves the
// clipboard untouched.
void LauncherController::copyCurrent() {
  const auto item = currentItem();
  if (!item) return;
  auto r = calls::itemCopyText(*deps_.engine, item->key);
  if (!r) {
    showInfo(failureText(r.error(), texts::cannotCopy));
    return;
  }
  deps_.clipboard->setText(r->text);
  showToast(std::string(texts::copied));
}

void LauncherController::editCurrent() {
  const auto item = currentItem();
  if (!item || isOwnSystemItem(*item)) return;
  switch (item->kind) {
    case ItemKind::app:
    case ItemKind::system:
    case ItemKind::path: hideThenShow(AppWindow::quickEditor, QuickEditorRequest::alias(item->key)); return;
    case ItemKind::command:
      // Commands are edited by their numeric id, while the other editable kinds pass their key; a
      // command key without a readable id does nothing.
      if (auto id = commandIdOfKey(item->key)) hideThenShow(AppWindow::quickEditor, QuickEditorRequest::edit(*id));
      return;
    case ItemKind::shortcut:
    case ItemKind::create: return;
  }
}

void LauncherController::hideItem(const Item& item) {
  if (auto r = calls::itemsHide(*deps_.engine, item.key); !r) {
    showInfo(failureText(r.error(), texts::cannotOpen));
    return;
  }
  // Searches again with the same query so the list reflects the change; refreshResults also pulls
  // the selection back if the list got shorter.
  refreshResults();
  showToast(std::string(texts::hiddenToast));
}

// Only asks the application to quit and hides the panel at once, without waiting to see whether it
// does.
void LauncherController::quitItem(const Item& item) {
  deps_.running->quit(item.key);
  hide(false);
}

void LauncherController::perform(ItemAction action, const Item& item) {
  switch (action) {
    case ItemAction::open:
      if (item.dangerous) {
        // The item is captured by value because the confirmation answers later, when a new search
        // may have replaced the list that the reference points into.
        confirmDangerous(item, [weak = weak_from_this(), item] {
          if (auto self = weak.lock()) self->launch(item, {});
        });
      } else {
        launch(item, {});
      }
      return;
    // Reveal, terminal, copy and edit work on currentItem() and not on the item passed in, so
    // callers must pass the selected row's item.
    case ItemAction::reveal: revealCurrent(); return;
    case ItemAction::terminal: openCurrentInTerminal(); return;
    case ItemAction::copy: copyCurrent(); return;
    case ItemAction::edit: editCurrent(); return;
    case ItemAction::hide: hideItem(item); return;
    case ItemAction::quit: quitItem(item); return;
  }
}

// Files win over text, and of several files only the first path is used, exactly as it stands;
// only text goes through singleLinePaste.
std::optional<std::string> LauncherController::pasteboardText(const Pasteboard& pasteboard) {
  const auto paths = pasteboard.filePaths();
  if (!paths.empty()) return paths.front();
  const auto text = pasteboard.text();
  if (!text) return std::nullopt;
  return singleLinePaste(*text);
}

bool LauncherController::pasteText() {
  auto& surface = *deps_.surface;
  const auto field = surface.focusedField();
  // False means the paste was not taken: no field has the focus, or an input-method composition is
  // in progress that inserted text would disturb. Past this point the result is true even if the
  // pasteboard had nothing to insert.
  if (!field || surface.fieldState(*field).hasMarkedText) return false;
  if (auto text = pasteboardText(*deps_.pasteSource)) surface.insertText(*field, *text);
  return true;
}

void LauncherController::dropped(const std::vector<std::string>& paths) { handleDrop(paths); }

void LauncherController::handleDrop(const std::vector<std::string>& paths) {
  auto router = router_.lock();
  if (!router) return;
  // The panel hides before the review opens; if that fails, the callback brings it back and shows
  // the error's message.
  hide(false);
  std::weak_ptr<LauncherController> weak = weak_from_this();
  router->openReviewDroppedPaths(paths, [weak](const EngineError& error) {
    auto self = weak.lock();
    if (!self) return;
    if (!self->isVisible()) self->show(false);
    self->showInfo(error.message);
  });
}

}  // namespace quorvel_app::launcher
