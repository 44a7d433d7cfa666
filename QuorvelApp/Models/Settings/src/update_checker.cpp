/*
 * Runs update checks off the calling path and turns replies into a state the interface can show.
 * check() schedules the engine call, the reply is delivered back to receive(), and a generation
 * number discards replies that a newer request has overtaken. Manual checks show progress and
 * errors, while silent ones keep the present state on failure. Copying and link opening work only
 * while an update is available.
 */
#include "quorvel_app/settings/update_checker.hpp"

#include "quorvel_app/settings/settings_store.hpp"
#include "quorvel_app/settings/settings_texts.hpp"
#include "quorvel_app/settings/update_links.hpp"

#include <tuple>

namespace quorvel_app::settings {

// Mirrors are compared by position, so the same mirrors in another order count as different.
// checkedAtMs takes part too, so replies with different check times are unequal.
bool sameResult(const UpdateCheckResult& a, const UpdateCheckResult& b) {
  auto mirror = [](const UpdateMirror& m) { return std::tie(m.id, m.region, m.baseUrl, m.priority); };
  // Must come before the loop, which uses a's size to index both lists.
  if (a.mirrors.size() != b.mirrors.size()) return false;
  for (std::size_t i = 0; i < a.mirrors.size(); ++i)
    if (mirror(a.mirrors[i]) != mirror(b.mirrors[i])) return false;
  return std::tie(a.status, a.currentVersion, a.latestVersion, a.channel, a.notesSummary, a.notesUrl, a.downloadPage,
                  a.installCmd, a.scoopCmd,
                  a.checkedAtMs) == std::tie(b.status, b.currentVersion, b.latestVersion, b.channel, b.notesSummary,
                                             b.notesUrl, b.downloadPage, b.installCmd, b.scoopCmd, b.checkedAtMs);
}

UpdateCheckerHooks queueHooks(std::shared_ptr<WorkQueue> work, std::shared_ptr<MainQueue> main,
                              std::shared_ptr<Timers> timers, const Clock& clock) {
  UpdateCheckerHooks hooks;
  hooks.schedule = [work](std::function<void()> task) { work->run(WorkPriority::userInitiated, std::move(task)); };
  hooks.deliver = [main](std::function<void()> task) { main->post(std::move(task)); };
  // The clock is captured by reference and must outlive the hooks; the queues and timers are
  // shared and kept alive by them.
  hooks.nowMs = [&clock] { return clock.wallMs(); };
  hooks.copyToClipboard = [](const std::string&) {};
  hooks.openURL = [](const std::string&) { return false; };
  hooks.scheduleClearCopied = [timers](std::function<void()> task) {
    timers->after(std::chrono::milliseconds(2500), std::move(task));
  };
  hooks.logWarn = [](const std::string&) {};
  return hooks;
}

UpdateCalling updateCalling(std::shared_ptr<const Engine> engine) {
  return [engine](const nlohmann::json& params) { return engine->call<UpdateCheckResult>("update.check", params); };
}

// Creation through a shared pointer is required, because check() and copyInstallCommand() call
// weak_from_this().
std::shared_ptr<UpdateChecker> UpdateChecker::create(UpdateCalling engine, UpdateCheckerHooks hooks) {
  return std::shared_ptr<UpdateChecker>(new UpdateChecker(std::move(engine), std::move(hooks)));
}

UpdateChecker::UpdateChecker(UpdateCalling engine, UpdateCheckerHooks hooks)
    : engine_(std::move(engine)), hooks_(std::move(hooks)) {}

void UpdateChecker::setState(UpdateCheckState next) {
  if (next == state_) return;
  state_ = std::move(next);
  stateChanged.notify();
}

void UpdateChecker::setCopiedFeedback(bool on) {
  if (on == copiedFeedback_) return;
  copiedFeedback_ = on;
  copiedFeedbackChanged.notify();
}

void UpdateChecker::check(bool silent, std::optional<std::string> baseUrl) {
  const UpdateCheckState before = state_;
  if (silent) {
    silentInFlight_ = true;
  } else {
    // A manual check takes over from a silent one: the flag is dropped here and the new generation
    // makes the older reply void.
    silentInFlight_ = false;
    setState(update_state::Checking{});
    setCopiedFeedback(false);
  }
  // If a silent check has generation 4 and a manual one then gets 5, the reply for 4 is ignored
  // even when it arrives last.
  const std::uint64_t generation = ++requestGeneration_;
  nlohmann::json params = nlohmann::json::object();
  if (baseUrl) params["base_url"] = *baseUrl;

  std::weak_ptr<UpdateChecker> weak = weak_from_this();
  auto deliver = hooks_.deliver;
  // The task works on captured copies and never touches the checker; only the delivered callback
  // does, if the checker still exists.
  hooks_.schedule([engine = engine_, params, deliver, weak, generation, silent, before] {
    EngineResult<UpdateCheckResult> outcome = engine(params);
    deliver([weak, generation, silent, before, outcome = std::move(outcome)] {
      if (auto self = weak.lock()) self->receive(generation, silent, before, outcome);
    });
  });
}

void UpdateChecker::receive(std::uint64_t generation, bool silent, const UpdateCheckState& before,
                            const EngineResult<UpdateCheckResult>& outcome) {
  // Must precede the flag reset below, since silentInFlight_ may by now belong to a newer request.
  if (generation != requestGeneration_) return;
  silentInFlight_ = false;
  if (!outcome) {
    if (silent) {
      hooks_.logWarn("silent update check failed: " + outcome.error().code);
      setState(before);
      return;
    }
    // A reply that does not decode is no engine sentence; the user gets the generic one.
    const std::string& message = outcome.error().message;
    const bool generic = message.empty() || isDecodeFailure(outcome.error());
    setState(update_state::Failed{generic ? std::string(texts::updateFailed) : message});
    return;
  }
  // Any status other than "available" is shown as up to date.
  if (outcome->status == "available") {
    setState(update_state::Available{*outcome});
  } else {
    setState(update_state::UpToDate{outcome->currentVersion, outcome->checkedAtMs});
  }
}

void UpdateChecker::checkAutomatically(const Settings& settings) {
  // Prevents an automatic check from overtaking one already running.
  if (isChecking() || silentInFlight_) return;
  const std::optional<std::int64_t> last = settings.lastUpdateCheckMs;
  const std::int64_t now = hooks_.nowMs();
  if (settings.autoCheckUpdates != true) return;
  // An elapsed time exactly equal to the interval lets the check go ahead, as does having no
  // recorded check.
  if (last && now - *last < kAutomaticCheckIntervalMs) return;
  check(true);
}

namespace {

// Also strips line breaks, unlike trimSpacesAndTabs(). A blank string becomes empty, which lets
// copyInstallCommand() choose its default.
std::string trimmed(const std::string& text) {
  constexpr const char* blanks = " \t\n\r\v\f";
  const auto begin = text.find_first_not_of(blanks);
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

}  // namespace

std::optional<std::string> UpdateChecker::copyInstallCommand() {
  const auto* available = std::get_if<update_state::Available>(&state_);
  if (!available) return std::nullopt;
  // Copied out of state_ before any hook or listener runs, because those could change the state
  // and invalidate available.
  std::string command = trimmed(available->result.installCmd);
  if (command.empty()) command = std::string(kDefaultInstallCommand);
  hooks_.copyToClipboard(command);
  setCopiedFeedback(true);
  // Each copy gets its own number. With a 2.5 second delay and copies at 0 and 1 second, the first
  // timer finds 2 instead of 1 and does nothing; the second clears the feedback at 3.5 seconds.
  const std::uint64_t generation = ++copyGeneration_;
  std::weak_ptr<UpdateChecker> weak = weak_from_this();
  hooks_.scheduleClearCopied([weak, generation] {
    auto self = weak.lock();
    if (self && self->copyGeneration_ == generation) self->setCopiedFeedback(false);
  });
  return command;
}

// False can mean that no update is available, that the link was refused or that the hook did not
// open it. The link check comes before the hook, so a link without the https prefix never reaches
// it.
bool UpdateChecker::openLink(const std::string& link) {
  if (!std::holds_alternative<update_state::Available>(state_)) return false;
  if (!isSafeHttpsLink(link)) return false;
  return hooks_.openURL(link);
}

bool UpdateChecker::openDownloadPage() {
  const auto* available = std::get_if<update_state::Available>(&state_);
  return available && openLink(available->result.downloadPage);
}

bool UpdateChecker::openReleaseNotes() {
  const auto* available = std::get_if<update_state::Available>(&state_);
  return available && openLink(available->result.notesUrl);
}

}  // namespace quorvel_app::settings
