#pragma once
// The app's one model of whether a newer version exists: manual and silent checks through
// "update.check", the daily automatic rule, and the copy/open actions of the About pane. It never
// downloads or runs anything: the install command is only ever copied, and only safe https links
// are opened. Main thread only; the engine call runs through `schedule`.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvel_app/review/signal.hpp"
#include "quorvel_app/shell/call_records.hpp"
#include "quorvel_app/shell/clock.hpp"
#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/main_queue.hpp"
#include "quorvel_app/shell/settings.hpp"
#include "quorvel_app/shell/work_queue.hpp"

namespace quorvel_app::settings {

// Every field compared, mirrors included.
bool sameResult(const UpdateCheckResult& a, const UpdateCheckResult& b);

namespace update_state {
struct Idle {
  friend bool operator==(const Idle&, const Idle&) = default;
};
struct Checking {
  friend bool operator==(const Checking&, const Checking&) = default;
};
struct UpToDate {
  std::string version;
  std::int64_t checkedAtMs = 0;
  friend bool operator==(const UpToDate&, const UpToDate&) = default;
};
struct Available {
  UpdateCheckResult result;
  friend bool operator==(const Available& a, const Available& b) { return sameResult(a.result, b.result); }
};
struct Failed {
  std::string message;
  friend bool operator==(const Failed&, const Failed&) = default;
};
}  // namespace update_state

using UpdateCheckState = std::variant<update_state::Idle, update_state::Checking, update_state::UpToDate,
                                      update_state::Available, update_state::Failed>;

// Everything the checker reaches outside itself, replaceable by its creator (tests use fakes).
struct UpdateCheckerHooks {
  std::function<void(std::function<void()>)> schedule;             // run the work in the background
  std::function<void(std::function<void()>)> deliver;              // bring a result to the main thread
  std::function<std::int64_t()> nowMs;                             // wall clock of the daily rule
  std::function<void(const std::string&)> copyToClipboard;         // plain text on the clipboard
  std::function<bool(const std::string&)> openURL;                 // ask the desktop to open a link
  std::function<void(std::function<void()>)> scheduleClearCopied;  // 2.5 s later, on the main thread
  std::function<void(const std::string&)> logWarn;                 // the app log at level warn
};

// Hooks over the app's queues, timers and clock; clipboard, link opening and the log stay no-ops
// until the creator sets them.
UpdateCheckerHooks queueHooks(std::shared_ptr<WorkQueue> work, std::shared_ptr<MainQueue> main,
                              std::shared_ptr<Timers> timers, const Clock& clock);

// The one-operation view of the engine the checker needs ("update.check").
using UpdateCalling = std::function<EngineResult<UpdateCheckResult>(const nlohmann::json& params)>;
UpdateCalling updateCalling(std::shared_ptr<const Engine> engine);

// The install command copied when a manifest gives none.
inline constexpr std::string_view kDefaultInstallCommand = "curl -fsSL https://get.quorvel.app/install.sh | bash";
inline constexpr std::int64_t kAutomaticCheckIntervalMs = 86'400'000;

class UpdateChecker : public std::enable_shared_from_this<UpdateChecker> {
 public:
  static std::shared_ptr<UpdateChecker> create(UpdateCalling engine, UpdateCheckerHooks hooks);

  const UpdateCheckState& state() const { return state_; }
  bool copiedFeedback() const { return copiedFeedback_; }
  bool isChecking() const { return std::holds_alternative<update_state::Checking>(state_); }

  // `baseUrl` becomes "base_url" of the request; no caller of the app passes one.
  void check(bool silent, std::optional<std::string> baseUrl = std::nullopt);
  // A silent check when the daily rule allows it; the app calls this once, 15 s after start.
  void checkAutomatically(const Settings& settings);

  std::optional<std::string> copyInstallCommand();
  bool openDownloadPage();
  bool openReleaseNotes();

  Signal<> stateChanged;
  Signal<> copiedFeedbackChanged;

 private:
  UpdateChecker(UpdateCalling engine, UpdateCheckerHooks hooks);
  void setState(UpdateCheckState next);
  void setCopiedFeedback(bool on);
  void receive(std::uint64_t generation, bool silent, const UpdateCheckState& before,
               const EngineResult<UpdateCheckResult>& outcome);
  bool openLink(const std::string& link);

  UpdateCalling engine_;
  UpdateCheckerHooks hooks_;
  UpdateCheckState state_ = update_state::Idle{};
  bool copiedFeedback_ = false;
  std::uint64_t requestGeneration_ = 0;
  std::uint64_t copyGeneration_ = 0;
  bool silentInFlight_ = false;
};

}  // namespace quorvel_app::settings
