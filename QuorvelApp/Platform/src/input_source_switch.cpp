/*
 * Moves the user to an ASCII-capable input source and gives the earlier one back afterwards.
 * switchToASCII records the source it left, the one it chose and the time; sourceChanged uses them
 * to undo a quick reversion, and restore uses them to go back and then clears the pair. Without a
 * successful switch there is nothing to defend or restore.
 */
#include "quorvel_app/platform/input_source_switch.hpp"

#include "quorvel_app/platform/input_source_texts.hpp"

namespace quorvel_app::platform {

namespace texts = input_source_texts;

InputSourceSwitch::InputSourceSwitch(InputMethodPort& port, const Clock& clock, SwitchReport report)
    : port_(port), clock_(clock), report_(std::move(report)) {}

double InputSourceSwitch::millisecondsSince(std::uint64_t startNs) const {
  return static_cast<double>(clock_.uptimeNs() - startNs) / 1e6;
}

bool InputSourceSwitch::defending() const { return inEffect() && clock_.uptimeNs() - switchedAtNs_ < kRevertWindowNs; }

void InputSourceSwitch::switchToASCII() {
  // Forgets an earlier switch first, so the early returns below leave nothing for restore() to
  // undo.
  original_.reset();
  switched_.reset();
  const PanelFocus focus = port_.awaitPanelFocus();
  if (focus == PanelFocus::unreadable && report_.info) report_.info(std::string(texts::focusUnreadableLine));
  const bool onPanel = focus == PanelFocus::seen;
  const auto current = port_.current();
  if (!current || current->asciiCapable) return;
  const auto ascii = port_.asciiSource();
  if (!ascii) return;
  const std::uint64_t start = clock_.uptimeNs();
  if (!port_.select(*ascii)) return;
  if (report_.record) report_.record(std::string(texts::switchEvent), millisecondsSince(start));
  original_ = current;
  switched_ = ascii;
  switchedAtNs_ = clock_.uptimeNs();
  // When windows keep their own source, a switch made on the focused panel concerns the panel
  // alone, so restore() skips it.
  panelOnly_ = onPanel && !port_.sharesSourceAcrossWindows();
}

void InputSourceSwitch::sourceChanged() {
  if (!defending()) return;
  const auto current = port_.current();
  if (!current || current->id != original_->id) return;
  if (report_.info) report_.info(std::string(texts::revertedLine));
  const std::uint64_t start = clock_.uptimeNs();
  // switchedAtNs_ stays as it was, so repeated reversions do not extend the window.
  port_.select(*switched_);
  if (report_.record) report_.record(std::string(texts::revertEvent), millisecondsSince(start));
}

void InputSourceSwitch::restore() {
  bool restored = false;
  if (inEffect() && !panelOnly_) {
    const auto current = port_.current();
    // A source picked since the switch is kept.
    if (current && current->id == switched_->id) {
      const std::uint64_t start = clock_.uptimeNs();
      restored = port_.select(*original_);
      if (restored && report_.record) report_.record(std::string(texts::restoreEvent), millisecondsSince(start));
    }
  }
  // Said on every hide that gives nothing back, so that the log shows the hide was handled.
  if (!restored && report_.info) report_.info(std::string(texts::keptLine));
  original_.reset();
  switched_.reset();
}

}  // namespace quorvel_app::platform
