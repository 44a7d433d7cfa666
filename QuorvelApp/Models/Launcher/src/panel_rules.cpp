/*
 * Decides what to do when the panel loses the keyboard and which row carries the action hint, from
 * plain values and with no state of its own.
 */
#include "quorvel_app/launcher/panel_rules.hpp"

namespace quorvel_app::launcher {

KeyLossResponse respondToKeyLoss(bool menuOpen, bool alreadyTookBack, double secondsSinceShown) {
  if (menuOpen) return KeyLossResponse::ignore;
  // The limit is exclusive: a loss exactly kTakeBackWindowSeconds after the show already hides.
  if (alreadyTookBack || secondsSinceShown >= kTakeBackWindowSeconds) return KeyLossResponse::hide;
  return KeyLossResponse::takeBack;
}

std::optional<int> hintRow(bool showsActionHint, int selected, int visibleCount, const std::vector<bool>& hasActions) {
  if (!showsActionHint || selected < 0 || selected >= visibleCount) return std::nullopt;
  // hasActions may be shorter than the visible rows; a row without an entry gets no hint.
  if (static_cast<std::size_t>(selected) >= hasActions.size() || !hasActions[static_cast<std::size_t>(selected)]) {
    return std::nullopt;
  }
  return selected;
}

}  // namespace quorvel_app::launcher
