#pragma once
// The panel's views as the controller drives them (the Qt widgets implement this; tests use a recording fake),
// and the events the views forward back to the controller. The views only draw and forward: every rule is the
// controller's.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/launcher/geometry.hpp"
#include "quorvel_app/launcher/item_actions.hpp"
#include "quorvel_app/shell/item.hpp"
#include "quorvel_app/shell/settings.hpp"

namespace quorvel_app::launcher {

enum class Field { search, arguments };

// A field's caret and selection in UTF-16 units.
struct FieldState {
  bool hasMarkedText = false;  // an input-method composition is in progress
  std::size_t selectionStart = 0;
  std::size_t selectionLength = 0;
  std::size_t textLength = 0;
};

// The panel background's height and the wash's vertical extent, in the content's flipped coordinates.
struct TintGeometry {
  double panelHeight = 0;
  double tintHeight = 0;
  double tintY = 0;
};

// The field commands the views map keys to.
enum class FieldCommand { moveUp, moveDown, moveRight, insertNewline, insertTab, insertBacktab, cancelOperation };

// A key press with modifiers, for the panel's ⌘ keys.
struct KeyEquivalent {
  std::string key;              // the character ignoring modifiers ("w", ",", "1", "\r" for Return); may be empty
  bool exactlyCommand = false;  // ⌘ alone (on Linux: Ctrl alone), no other modifier or keypad/function flag
};

class LauncherEvents {
 public:
  virtual ~LauncherEvents() = default;
  virtual void textChanged(Field field) = 0;
  // Whether the controller handled the command; `isRepeat` tells a held key.
  virtual bool fieldCommand(FieldCommand command, bool isRepeat) = 0;
  virtual bool keyEquivalent(const KeyEquivalent& key) = 0;
  virtual void lostKey() = 0;
  virtual void dropped(const std::vector<std::string>& paths) = 0;
  virtual void actionHintPressed() = 0;
  // The info bar's close button.
  virtual void infoBarClosed() = 0;
  virtual void appearanceChanged() = 0;
  // The running dot of an item key.
  virtual bool isItemRunning(const std::string& key) const = 0;
};

class LauncherSurface {
 public:
  virtual ~LauncherSurface() = default;

  virtual void setEvents(std::weak_ptr<LauncherEvents> events) = 0;

  // ---- the window ----
  virtual bool isVisible() const = 0;
  virtual bool isKey() const = 0;
  virtual Rect frame() const = 0;  // the launcher's coordinates
  virtual void setFrame(const Rect& frame) = 0;
  // No fade is wanted (the system asks for reduced motion, or nothing composites the window).
  virtual bool prefersReducedMotion() const = 0;
  virtual void setAlpha(double alpha) = 0;
  // Animates the alpha to 1; `done` runs on the main thread when the fade completed.
  virtual void fadeIn(double seconds, std::function<void()> done) = 0;
  // Makes the panel key, orders it front, focuses `field` and paints it now.
  virtual void present(Field field) = 0;
  virtual void orderOut() = 0;
  virtual void displayNow() = 0;
  virtual void setAppearance(Appearance appearance) = 0;
  virtual void applyLayout(const PanelLayout& layout) = 0;
  virtual void ensureSearchIcon() = 0;
  // The translucent wash behind the controls, when a compositor blends the panel over what lies behind it;
  // nothing with the plain opaque background. Written to the performance log on every layout.
  virtual std::optional<TintGeometry> tintGeometry() const = 0;

  // ---- the fields ----
  virtual std::string searchText() const = 0;
  // Sets the text without reporting a text change.
  virtual void setSearchText(const std::string& text) = 0;
  virtual void setSearchFieldHidden(bool hidden) = 0;
  virtual void moveSearchCaretToEnd() = 0;
  // Selects the whole query, as a field that takes the keyboard on a show has it: the first key typed replaces it.
  virtual void selectAllSearchText() = 0;
  virtual FieldState fieldState(Field field) const = 0;
  virtual std::optional<Field> focusedField() const = 0;
  virtual void focus(Field field) = 0;
  virtual void copySelection(Field field) = 0;
  // Replaces the field's selection with `text` (reported as a text change like typing).
  virtual void insertText(Field field, const std::string& text) = 0;
  virtual void clearUndo() = 0;

  // ---- the argument bar ----
  virtual void showArgumentBar(const std::string& title) = 0;  // empties its field
  virtual void hideArgumentBar() = 0;                          // and empties its field
  virtual std::string argumentText() const = 0;

  // ---- the result list ----
  virtual void warmUpRows(int count) = 0;
  virtual void updateList(const std::vector<Item>& items, std::int64_t maxResults, int selected) = 0;
  virtual void selectRow(int row) = 0;
  virtual void setShowsActionHint(bool shows) = 0;
  virtual void refreshRunning() = 0;
  // Pops the actions menu up at the row; returns when it closed, with the chosen action if any.
  virtual std::optional<ItemAction> runActionsMenu(int row, const std::vector<ActionMenuEntry>& entries) = 0;

  // ---- notices ----
  virtual void showInfoBar(const std::string& message) = 0;
  virtual void hideInfoBar() = 0;
  virtual void showToast(const std::string& text) = 0;
  virtual void hideToast() = 0;
};

}  // namespace quorvel_app::launcher
