// Showing, placing and hiding the panel, the search on every keystroke and the notices.
#include "quorvel_app/launcher/launcher_controller.hpp"

#include <algorithm>

#include "quorvel_app/launcher/launcher_texts.hpp"
#include "quorvel_app/launcher/panel_rules.hpp"

namespace quorvel_app::launcher {

namespace {
// How many items are asked of the engine; how many rows show is limited separately by maxResults,
// so items_ may hold more than is visible.
constexpr std::int64_t kSearchLimit = 50;
}

std::shared_ptr<LauncherController> LauncherController::create(LauncherDeps deps) {
  std::shared_ptr<LauncherController> controller(new LauncherController(std::move(deps)));
  // Wiring waits until the shared_ptr owns the object: weak_from_this() inside the constructor
  // would give an empty pointer, and no event would ever reach the controller.
  controller->wire();
  return controller;
}

LauncherController::LauncherController(LauncherDeps deps) : deps_(std::move(deps)) {}

void LauncherController::wire() {
  deps_.surface->setEvents(weak_from_this());
  deps_.running->setOnChange([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->deps_.surface->refreshRunning();
  });
  applyAppearance();
}

bool LauncherController::isVisible() const { return deps_.surface->isVisible(); }

bool LauncherController::isItemRunning(const std::string& key) const {
  const auto bundle = bundleIdOfAppKey(key);
  // A key without a bundle identifier counts as not running.
  return bundle && deps_.running->isRunning(*bundle);
}

// Does ahead of time what the first show would otherwise pay for. show() repeats the icon and
// switcher steps, so it also works without this call, and the switcher is made once whichever
// comes first.
void LauncherController::warmUp() {
  deps_.surface->ensureSearchIcon();
  deps_.running->start();
  deps_.surface->warmUpRows(static_cast<int>(std::clamp<std::int64_t>(settings().maxResults, 0, kMaxRows)));
  if (settings().switchToAsciiInput && !inputSwitcher_ && deps_.makeInputSwitcher) {
    inputSwitcher_ = deps_.makeInputSwitcher();
  }
}

// The order matters: refreshResults sets the panel's height, position() places a frame of that
// height, and only then is the panel presented. On a panel already visible this searches, places
// and focuses again, but plays no sound and leaves the input source alone.
void LauncherController::show(bool playSound) {
  auto& surface = *deps_.surface;
  surface.ensureSearchIcon();
  const bool wasVisible = surface.isVisible();
  const Settings s = settings();
  if (!wasVisible && playSound && s.sounds) deps_.sounds->play(SoundCue::show);
  // Starts a new period for lostKey, which measures from this time and may take the keyboard back
  // afresh.
  shownAtNs_ = deps_.clock->uptimeNs();
  reassertedKey_ = false;
  refreshResults();
  // A message already up is kept instead of being replaced by this notice.
  if (commandsUnavailable_ && !infoMessage_) showInfo(std::string(texts::commandsUnavailable));
  position();

  bool needsSwitch = false;
  if (!wasVisible && s.switchToAsciiInput) {
    if (!inputSwitcher_ && deps_.makeInputSwitcher) inputSwitcher_ = deps_.makeInputSwitcher();
    needsSwitch = inputSwitcher_ && inputSwitcher_->needsSwitch();
  }
  const bool reduceMotion = surface.prefersReducedMotion();
  // Set before presenting, so a panel that will fade in doesn't flash at full strength first. When
  // the input source has to be switched there is no fade, so the panel starts opaque.
  surface.setAlpha(reduceMotion || needsSwitch ? 1 : 0);
  // A query kept from the last use is selected before the panel takes the keyboard, so the first key typed after
  // the hot key replaces it; → or End keeps it for editing.
  surface.selectAllSearchText();
  surface.present(Field::search);
  // The hot key's mark belongs to this show alone: a show nobody asked for (a failed launch bringing the panel
  // back) finds no mark and measures nothing, instead of timing from an older hot key.
  const std::optional<std::uint64_t> asked = deps_.perfLog->takeMark("hotkey");
  if (asked) deps_.perfLog->recordSince("shown", *asked);
  if (needsSwitch) {
    inputSwitcher_->switchToASCII();
    if (asked) deps_.perfLog->recordSince("switched", *asked);
  }
  const Rect f = surface.frame();
  // Taken from the frame after placing; on hide, rememberPosition compares against it to tell
  // whether the panel was moved.
  shownTopLeft_ = Point{f.minX(), f.maxY()};
  if (!reduceMotion && !needsSwitch) {
    surface.fadeIn(metrics().fadeSeconds, [weak = weak_from_this(), asked] {
      auto self = weak.lock();
      if (self && asked) self->deps_.perfLog->recordSince("faded", *asked);
    });
  }
}

void LauncherController::show(const std::string& query) {
  closeArgumentBar(false);
  deps_.surface->setSearchText(query);
  deps_.surface->clearUndo();
  // Text, selection and message are settled before show(), whose search then runs on the new query
  // and starts at the first row.
  selected_ = 0;
  clearMessage();
  show(true);
  // show() selects the whole query, so the caret is moved afterwards; otherwise the first key
  // typed would replace the text just given.
  deps_.surface->moveSearchCaretToEnd();
}

void LauncherController::hide(bool playSound) {
  auto& surface = *deps_.surface;
  // Callers may hide freely: on a hidden panel no sound plays and no input source or position is
  // touched.
  if (!surface.isVisible()) return;
  deps_.perfLog->takeMark("hotkey");  // the hot key that hides the panel asks for no show
  const Settings s = settings();
  if (playSound && s.sounds) deps_.sounds->play(SoundCue::hide);
  surface.orderOut();
  if (inputSwitcher_) inputSwitcher_->restore();
  rememberPosition();
  if (s.clearOnHide) {
    surface.setSearchText("");
    surface.clearUndo();
  }
  closeArgumentBar(false);
  selected_ = 0;
  // The info bar adds to the height, so the panel is laid out again once the message is gone.
  if (infoMessage_) {
    clearMessage();
    layoutPanel();
  }
  // Makes the timer of a toast still showing stale, so it cannot cut short a toast shown later.
  ++toastGeneration_;
  surface.hideToast();
}

void LauncherController::refreshResults() {
  const std::string query = deps_.surface->searchText();
  // Stays empty when the engine is closed, the search fails or its answer can't be decoded, so the
  // list goes blank instead of showing results of an earlier query.
  std::vector<Item> found;
  if (deps_.engine && deps_.engine->isOpen()) {
    if (auto text = deps_.engine->search(query, kSearchLimit)) {
      if (auto decoded = decodeItems(*text)) found = std::move(*decoded);
    }
  }
  items_ = std::move(found);
  deps_.running->noteItems(items_);
  // Keeps the selection within the new list: row 7 of a list that now has 5 items becomes row 4,
  // and an empty list gives 0.
  selected_ = std::min(selected_, std::max(static_cast<int>(items_.size()) - 1, 0));
  const Settings s = settings();
  deps_.surface->setShowsActionHint(s.showActionHint && !argumentItem_);
  // Has to be set before layoutPanel, which takes the row count from here.
  visibleCount_ = visibleRowCount(items_.size(), s.maxResults);
  deps_.surface->updateList(items_, s.maxResults, selected_);
  layoutPanel();
}

// Works from visibleCount_ and infoMessage_, so both must be up to date before the call. The
// top-left corner stays put, and the panel grows and shrinks at its lower edge.
void LauncherController::layoutPanel() {
  const LauncherMetrics m = metrics();
  const PanelLayout layout = layoutFor(m, visibleCount_, infoMessage_.has_value());
  deps_.surface->applyLayout(layout);
  deps_.surface->setFrame(keepTopLeft(deps_.surface->frame(), m.width, layout.height));
  // Lets a performance log show whether the wash still covers the whole panel after a resize.
  if (const auto tint = deps_.surface->tintGeometry()) {
    deps_.perfLog->record("layout", std::nullopt,
                          {{"panel_h", tint->panelHeight}, {"tint_h", tint->tintHeight}, {"tint_y", tint->tintY}});
  }
}

void LauncherController::textChanged(Field field) {
  // Arguments are not part of the query, so typing them starts no search.
  if (field == Field::arguments) return;
  deps_.perfLog->mark("edit");
  // Comes before refreshResults so that its layout no longer counts the info bar; clearMessage
  // itself doesn't resize the panel.
  clearMessage();
  selected_ = 0;
  refreshResults();
  // Paints at once, so the "rendered" time includes the drawing and not just the search.
  deps_.surface->displayNow();
  deps_.perfLog->recordSince("rendered", "edit");
}

void LauncherController::clearMessage() {
  if (!infoMessage_) return;
  infoMessage_.reset();
  deps_.surface->hideInfoBar();
}

void LauncherController::showInfo(const std::string& message) {
  infoMessage_ = message;
  deps_.surface->showInfoBar(message);
  layoutPanel();
}

void LauncherController::infoBarClosed() {
  clearMessage();
  // Repeated because clearMessage returns early when no message is recorded, and the bar must
  // close even then.
  deps_.surface->hideInfoBar();
  layoutPanel();
}

void LauncherController::clearUnavailableNotice() {
  // Removes this one notice once commands are available again; any other message stays.
  if (commandsUnavailable_ || infoMessage_ != std::string(texts::commandsUnavailable)) return;
  clearMessage();
  layoutPanel();
}

void LauncherController::applyAppearance() { deps_.surface->setAppearance(settings().appearance); }

void LauncherController::appearanceChanged() {
  later([](LauncherController& self) { self.applyAppearance(); });
}

void LauncherController::lostKey() {
  // Nanoseconds to seconds: 2,500,000,000 after the last show gives 2.5.
  const double since = static_cast<double>(deps_.clock->uptimeNs() - shownAtNs_) / 1e9;
  switch (respondToKeyLoss(menuOpen_, reassertedKey_, since)) {
    case KeyLossResponse::ignore: return;
    case KeyLossResponse::hide: hide(false); return;
    case KeyLossResponse::takeBack:
      reassertedKey_ = true;
      later([](LauncherController& self) {
        auto& surface = *self.deps_.surface;
        // Checked again because this runs later, when the panel may have been hidden or have
        // regained the keyboard by itself.
        if (surface.isVisible() && !surface.isKey())
          surface.present(self.argumentItem_ ? Field::arguments : Field::search);
      });
      return;
  }
}

void LauncherController::showToast(const std::string& text) {
  deps_.surface->showToast(text);
  // Each toast gets its own number. If a second appears before the first one's timer fires, that
  // timer finds 2 where it expects 1 and leaves the newer toast up.
  const std::int64_t generation = ++toastGeneration_;
  deps_.timers->after(kToastDuration, [weak = weak_from_this(), generation] {
    auto self = weak.lock();
    if (self && self->toastGeneration_ == generation) self->deps_.surface->hideToast();
  });
}

void LauncherController::position() {
  const Settings s = settings();
  PlacementInput in;
  in.position = s.windowPosition;
  in.rememberedOrigin = s.rememberedOrigin;
  in.screens = deps_.screens->screens();
  in.mainScreen = deps_.screens->mainScreen();
  in.pointer = deps_.screens->pointer();
  // With no screen to place it on, the panel keeps its present frame.
  if (auto frame = placePanel(metrics(), in, deps_.surface->frame().height)) deps_.surface->setFrame(*frame);
}

void LauncherController::rememberPosition() {
  if (settings().windowPosition != WindowPosition::remember) return;
  // Nothing comes back when the top-left corner is where show() put it, so the setting is written
  // only after a move.
  if (auto origin = originToRemember(metrics(), deps_.surface->frame(), shownTopLeft_)) {
    deps_.settings->setRememberedOrigin(*origin);
  }
}

}  // namespace quorvel_app::launcher
