#pragma once
// The switch to an ASCII-capable input source while the launcher panel is shown, over whichever input method
// framework answers (fcitx5 or IBus). Plain C++ over a blocking port; the caller runs it on one thread of its own,
// so a hung framework never holds up the panel.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "quorvel_app/shell/clock.hpp"

namespace quorvel_app::platform {

// One input source as the framework names it: an IBus engine ("xkb:us::eng", "libpinyin"), or fcitx5's input
// method being on ("active") or off ("inactive").
struct InputSource {
  std::string id;
  bool asciiCapable = false;

  bool operator==(const InputSource&) const = default;
};

// What the framework has seen of the panel taking the keyboard, before a switch.
enum class PanelFocus {
  seen,
  notSeen,
  // The framework answered in a form that tells nothing of the focus: no use waiting.
  unreadable,
};

// The framework's calls; each blocks for at most a short time-out and answers nothing (or false) when the
// framework does not answer in time.
class InputMethodPort {
 public:
  virtual ~InputMethodPort() = default;
  virtual std::optional<InputSource> current() = 0;
  // The ASCII-capable source to switch to, or nothing when the user has none.
  virtual std::optional<InputSource> asciiSource() = 0;
  virtual bool select(const InputSource& source) = 0;
  // Waits, a short while at most, until the framework has seen the launcher's panel take the keyboard, so that the
  // calls after it read and select the panel's own source; answers whether it has. A framework with one source for
  // the whole desktop needs no wait.
  virtual PanelFocus awaitPanelFocus() { return PanelFocus::seen; }
  // Called now and then while the panel settles after a show: a framework that has since lost the panel's focus is
  // told it again.
  virtual void holdPanelFocus() {}
  // Whether all windows share one current source. When each window keeps its own, a switch made on the panel's
  // source changed nothing of the window the user came from.
  virtual bool sharesSourceAcrossWindows() { return true; }
};

// Where the switch reports to: the perf events "ime_switch", "ime_revert" and "ime_restore" with the milliseconds the
// selection took, and log lines.
struct SwitchReport {
  std::function<void(const std::string& event, double ms)> record;
  std::function<void(const std::string& line)> info;
};

class InputSourceSwitch {
 public:
  // How long after a switch an input method that goes back to the user's source is overridden.
  static constexpr std::uint64_t kRevertWindowNs = 500'000'000;

  InputSourceSwitch(InputMethodPort& port, const Clock& clock, SwitchReport report);

  // Once the framework has seen the panel focused, selects the ASCII-capable source when the current one is not, and
  // remembers the switch when it succeeded.
  void switchToASCII();
  // Runs on every change of the current source (or every look at it while a switch is defended).
  void sourceChanged();
  // Back to the original source unless the user picked another meanwhile, or the switch changed the panel's own
  // source alone; always ends the switch. A hide that gives nothing back says so in the log.
  void restore();

  bool inEffect() const { return original_ && switched_; }
  // A switch is in effect and the input method may still revert it.
  bool defending() const;

 private:
  double millisecondsSince(std::uint64_t startNs) const;

  InputMethodPort& port_;
  const Clock& clock_;
  SwitchReport report_;
  std::optional<InputSource> original_;
  std::optional<InputSource> switched_;
  std::uint64_t switchedAtNs_ = 0;
  // The switch changed the panel's own source, which no other window shares: the user's window kept its own.
  bool panelOnly_ = false;
};

}  // namespace quorvel_app::platform
