#pragma once
// Small decisions of the panel, kept apart so each is tested as a table.

#include <optional>
#include <vector>

namespace quorvel_app::launcher {

enum class KeyLossResponse { ignore, hide, takeBack };

// Losing key status: ignored while a menu or confirmation is up; the first loss within half a second of a show
// takes key status back, any other loss hides the panel.
KeyLossResponse respondToKeyLoss(bool menuOpen, bool alreadyTookBack, double secondsSinceShown);

inline constexpr double kTakeBackWindowSeconds = 0.5;

// The row that carries the action hint, or nothing when it is hidden.
std::optional<int> hintRow(bool showsActionHint, int selected, int visibleCount, const std::vector<bool>& hasActions);

}  // namespace quorvel_app::launcher
