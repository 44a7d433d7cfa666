/*
 * Serves the review operations, from collecting candidates to writing the chosen rows. Opening
 * gathers the candidates before taking the sessions lock, and each later change runs under that
 * lock and answers with the full new state. Applying copies the plan out under the lock, backs up
 * mac.db, submits the write and waits for its reply without the lock. The follow-up stores
 * bindings and announces the change, on a separate thread if the reply comes late. A cloud restore
 * joins sync after that.
 */
#include "import/review_api.hpp"

#include <chrono>
#include <thread>

#include <quorvel_core/fill.hpp>
#include <quorvel_core/thread_name.hpp>
#include <quorvel_core/utf8.hpp>

#include "account/account.hpp"
#include "account/account_api.hpp"
#include "account/account_texts.hpp"
#include "import/alfred_api.hpp"
#include "import/winimport.hpp"
#include "quorvel_mac_core/api.hpp"
#include "quorvel_mac_core/command_type.hpp"
#include "review_texts.hpp"
#include "search/drop.hpp"

namespace quorvel_mac_core::review_api {
namespace {

using api::optional;
using api::param;
using nlohmann::json;
using review::ReviewSessions;
using review::Session;

constexpr std::string_view unsupported_operation = "当前版本不支持这个操作";
// Upper limit for the preview of an import file; after it the request is answered as busy.
constexpr auto preview_wait = std::chrono::seconds(30);
constexpr auto reply_wait = std::chrono::seconds(30);

std::unexpected<CoreError> refuse(ErrorCode code, std::string_view message) {
  return std::unexpected(CoreError::make(code, std::string(message)));
}

// Runs one change of an open session and answers its state; the bindings of mac.db are read first, outside the
// review-sessions lock.
template <class Change>
Result<json> with_session(engine::Engine& engine, const json& params, Change change) {
  auto id = param<std::uint32_t>(params, "session");
  if (!id) return std::unexpected(id.error());
  const review::Bindings bindings = engine.bindings();
  ReviewSessions& sessions = engine.review_sessions();
  std::lock_guard lock(sessions.mutex());
  // The pointer stays valid because the lock is held until the state has been built.
  auto session = sessions.get_mut(*id);
  if (!session) return std::unexpected(session.error());
  // A refused change is answered with its error alone, without a state.
  if (auto changed = change(**session); !changed) return std::unexpected(changed.error());
  return review::state(*id, **session, bindings);
}

// The review session reports refusals as plain text; here they become invalid-argument errors with
// the same text.
std::expected<void, CoreError> refused(std::expected<void, std::string> result) {
  if (result) return {};
  return std::unexpected(CoreError::make(ErrorCode::invalid_argument, result.error()));
}

Result<std::vector<review::CandidatePair>> candidates_for(engine::Engine& engine,
                                                          const quorvel_runtime::Service& library,
                                                          const std::string& source, const json& params) {
  if (source == "drop" || source == "services") {
    auto paths = param<std::vector<std::filesystem::path>>(params, "paths");
    if (!paths) return std::unexpected(paths.error());
    // An empty list is refused here, before the catalogue is asked, so no session without rows is
    // opened for it.
    if (paths->empty()) return refuse(ErrorCode::invalid_argument, review::texts::no_paths);
    // Only the entries of the dropped paths are taken under the catalogue's lock: reading the other bundles
    // takes as long as their files make it, and searches and "engine.info" never wait for that.
    const catalog::Catalog known =
        engine.with_catalog([&](const catalog::Catalog& catalog) { return drop::known_apps(*paths, catalog); });
    // Works on the copied entries, with the catalogue's lock already released.
    return drop::candidates_from_paths(*paths, known);
  }
  if (source == "alfred") return alfred_api::candidates(engine);
  if (source == "import_file") {
    // The file is read first, so a failed or timed-out preview ends before the application list is
    // copied.
    auto read = import_candidates(library, params);
    if (!read) return read;
    // Only the copy is taken under the catalogue's lock; launching and "engine.info" never wait for the pass.
    const winimport::AppMatcher apps(
        engine.with_catalog([](const catalog::Catalog& catalog) { return catalog.apps(); }));
    std::vector<review::CandidatePair> adjusted;
    adjusted.reserve(read->size());
    // Only the candidate is passed on. Nothing is lost by that, since import_candidates leaves
    // every binding empty.
    for (auto& pair : *read) adjusted.push_back(winimport::adjust_candidate(std::move(pair.first), apps));
    return adjusted;
  }
  // A cloud review needs a context that this request cannot supply; such sessions are created
  // through open_cloud.
  if (source == "cloud") return refuse(ErrorCode::invalid_argument, review::texts::cloud_source);
  return refuse(ErrorCode::unsupported, review::texts::unknown_source);
}

Result<json> open(engine::Engine& engine, const json& params) {
  auto source = param<std::string>(params, "source");
  if (!source) return std::unexpected(source.error());
  auto library = api::service(engine);
  if (!library) return std::unexpected(library.error());
  // The commands as they are now; the session compares the candidates with this list, not with
  // later changes.
  std::vector<quorvel_core::Command> existing = library->commands();
  auto mode_text = optional<std::string>(params, "mode");
  if (!mode_text) return std::unexpected(mode_text.error());
  // A missing mode means "merge", while an unknown word is an error.
  auto mode = review::parse_mode(mode_text->value_or("merge"));
  if (!mode) return std::unexpected(mode.error());
  // Can take long, for instance up to 30 seconds for an import file, so it comes before the
  // sessions lock.
  auto candidates = candidates_for(engine, *library, *source, params);
  if (!candidates) return std::unexpected(candidates.error());

  const review::Bindings bindings = engine.bindings();
  ReviewSessions& sessions = engine.review_sessions();
  std::lock_guard lock(sessions.mutex());
  auto id = sessions.open(*source, std::move(*candidates), std::move(existing), *mode);
  if (!id) return std::unexpected(id.error());
  // The lookup needs no check: the session was just added and the lock has been held since.
  return review::state(*id, **sessions.get_mut(*id), bindings);
}

Result<json> edit(engine::Engine& engine, const json& params) {
  auto key = param<std::uint32_t>(params, "key");
  if (!key) return std::unexpected(key.error());
  // Must come before the indexing below, because reading an absent key of a constant JSON object
  // is undefined. It also lets a missing command be told from a malformed one.
  if (!params.contains("command")) return std::unexpected(api::missing_param("command"));
  auto read = command_type::CommandDto::from_json(params["command"]);
  if (!read) return std::unexpected(api::malformed_param("command"));
  // The encoded form is the one that is validated and stored, so the check covers exactly what the
  // session keeps.
  command_type::CommandDto encoded = command_type::CommandDto::encode(std::move(*read));
  if (auto typed = command_type::validate_typed(encoded); !typed) return std::unexpected(typed.error());
  return with_session(engine, params, [&](Session& session) -> std::expected<void, CoreError> {
    // The binding changes only after the session has accepted the edit; otherwise a refused edit
    // would leave the old command with a new binding.
    if (auto edited = refused(session.review.edit(*key, encoded.command)); !edited) return edited;
    if (encoded.binding) {
      session.bindings.insert_or_assign(*key, *encoded.binding);
    } else {
      // An edited command without a binding must also drop the candidate's earlier one, or it
      // would be saved with the new command.
      session.bindings.erase(*key);
    }
    return {};
  });
}

Result<json> set_checked(engine::Engine& engine, const json& params) {
  auto keys = param<std::vector<std::uint32_t>>(params, "keys");
  if (!keys) return std::unexpected(keys.error());
  auto checked = param<bool>(params, "checked");
  if (!checked) return std::unexpected(checked.error());
  return with_session(engine, params, [&](Session& session) -> std::expected<void, CoreError> {
    session.review.set_checked_many(*keys, *checked);
    return {};
  });
}

Result<json> set_resolution(engine::Engine& engine, const json& params) {
  auto keys = param<std::vector<std::uint32_t>>(params, "keys");
  if (!keys) return std::unexpected(keys.error());
  auto text = param<std::string>(params, "resolution");
  if (!text) return std::unexpected(text.error());
  auto resolution = review::parse_resolution(*text);
  if (!resolution) return std::unexpected(resolution.error());
  return with_session(engine, params, [&](Session& session) -> std::expected<void, CoreError> {
    // One changed row is enough for success: if three keys are sent and one accepts, no error is
    // reported. An empty list also succeeds, which guarantees a first key for the line below.
    if (session.review.set_resolution_many(*keys, *resolution) > 0 || keys->empty()) return {};
    // Nothing changed: the first row's own refusal tells the user why.
    return refused(session.review.set_resolution(keys->front(), *resolution));
  });
}

Result<json> remove(engine::Engine& engine, const json& params) {
  auto keys = param<std::vector<std::uint32_t>>(params, "keys");
  if (!keys) return std::unexpected(keys.error());
  return with_session(engine, params, [&](Session& session) -> std::expected<void, CoreError> {
    session.review.remove(*keys);
    // The bindings go with their rows, so the map holds none for a removed key.
    for (auto key : *keys) session.bindings.erase(key);
    return {};
  });
}

Result<json> set_mode(engine::Engine& engine, const json& params) {
  auto text = param<std::string>(params, "mode");
  if (!text) return std::unexpected(text.error());
  auto mode = review::parse_mode(*text);
  if (!mode) return std::unexpected(mode.error());
  return with_session(engine, params, [&](Session& session) -> std::expected<void, CoreError> {
    session.review.set_mode(*mode);
    return {};
  });
}

Result<json> close(engine::Engine& engine, const json& params) {
  auto id = param<std::uint32_t>(params, "session");
  if (!id) return std::unexpected(id.error());
  ReviewSessions& sessions = engine.review_sessions();
  std::lock_guard lock(sessions.mutex());
  // An unknown or already closed id is not an error; the answer is an empty object either way.
  sessions.close(*id);
  return json::object();
}

// Stores the bindings of the written rows and announces the change; runs once the write has landed.
void finish_apply(engine::Engine& engine, std::uint32_t id, const std::vector<quorvel_core::Command>& before,
                  const quorvel_runtime::Service& library) {
  std::optional<Session> session;
  {
    ReviewSessions& sessions = engine.review_sessions();
    std::lock_guard lock(sessions.mutex());
    // Takes the session out under the lock, and the slower saving below runs without it.
    session = sessions.close(id);
  }
  bool bindings_failed = false;
  // The session may have been closed or evicted during the write. No bindings can be stored then,
  // but the change is still announced.
  if (session) {
    for (const auto& [command_id, binding] : review::applied_bindings(*session, before, library.commands())) {
      // A failure does not stop the loop. The remaining bindings are still tried, and the user
      // gets one warning for all of them.
      if (!engine.set_binding(command_id, binding)) bindings_failed = true;
    }
  }
  engine.commands_changed();
  if (bindings_failed) {
    engine.log().warn("review bindings not saved");
    engine.emit(events::Warning{std::string(review::texts::bindings_not_saved)});
  }
}

// Joins this computer to sync after a cloud restore was written. The commands are written by then: a join that
// cannot even report its state is a warning, not a failure.
std::optional<json> join_after_restore(engine::Engine& engine, const review::CloudContext& cloud) {
  auto joined = account::finish_restore(engine, cloud);
  if (joined) return account_api::to_value(*joined);
  engine.log().warn(account::texts::join_failed_log);
  engine.emit(events::Warning{joined.error().message});
  // The empty result makes the caller leave out the "cloud" part of its answer.
  return std::nullopt;
}

Result<json> apply(engine::Engine& engine, const json& params) {
  auto id = param<std::uint32_t>(params, "session");
  if (!id) return std::unexpected(id.error());
  auto library = api::service(engine);
  if (!library) return std::unexpected(library.error());
  quorvel_runtime::review::ReviewPlan plan;
  // Filled only for a session opened from the cloud; it decides below which write is used and
  // whether sync is joined.
  std::optional<review::CloudContext> cloud;
  {
    ReviewSessions& sessions = engine.review_sessions();
    std::lock_guard lock(sessions.mutex());
    auto session = sessions.get_mut(*id);
    if (!session) return std::unexpected(session.error());
    auto planned = (*session)->review.plan();
    if (!planned) return refuse(ErrorCode::invalid_argument, planned.error());
    // Plan and context are taken out so that the lock is not held while the write is awaited. The
    // session stays open until finish_apply closes it, so a failed write leaves the review
    // available.
    plan = std::move(*planned);
    cloud = (*session)->cloud;
  }
  // Precedes the submission, so without a backup no command is written.
  if (!engine.backup_macdb()) return refuse(ErrorCode::io, review::texts::macdb_backup_failed);

  // Must be read before the submission: commands inserted by then would count as old, and their
  // bindings would not be found.
  const std::vector<quorvel_core::Command> before = library->commands();
  // A cloud restore also hands over the id map and base from its context; other sources submit the
  // plan alone.
  auto submission = cloud ? library->apply_cloud_restore_async(std::move(plan), cloud->uid_map, cloud->base)
                          : library->apply_review_async(std::move(plan));
  if (!submission) return std::unexpected(api::service_error(submission.error()));
  // An empty result means no reply within 30 seconds, which says nothing about whether the write
  // succeeded.
  auto answer = submission->wait_for(reply_wait);
  if (!answer) {
    // The write may still land: its follow-up then runs on a thread of its own, so bindings, the change
    // announcement and the end of the session are not lost.
    // The thread keeps the library (whose writer will answer) but not the engine, which may close meanwhile.
    std::weak_ptr<engine::Engine> weak = engine.shared_from_this();
    // A cloud restore still joins sync then; its outcome reaches the account window as "account_changed".
    std::thread([weak, id = *id, before, cloud, library = *library, reply = std::move(*submission)]() mutable {
      quorvel_core::set_current_thread_name("quorvel-review-apply");
      auto late = reply.wait();
      auto alive = weak.lock();
      // Nothing follows if the engine has closed or the write failed; in the second case the
      // session stays open.
      if (!alive || !late || !*late) return;
      finish_apply(*alive, id, before, library);
      if (cloud) join_after_restore(*alive, *cloud);
    }).detach();
    // The caller is answered as busy while the thread goes on waiting.
    return refuse(ErrorCode::busy, quorvel_runtime::texts::reply_timed_out);
  }
  if (!*answer) {
    return std::unexpected(api::service_error(
        quorvel_runtime::ServiceError{quorvel_runtime::ServiceError::Kind::failed, answer->error()}));
  }
  const auto& outcome = **answer;
  // Runs before the answer is built, so the bindings have been handled when the client learns of
  // the success.
  finish_apply(engine, *id, before, *library);
  json out{{"inserted", outcome.inserted},
           {"overwritten", outcome.overwritten},
           {"removed_by_replace", outcome.removed_by_replace},
           {"before_snapshot", outcome.before_snapshot.string()},
           {"backup_warning", api::optional_text(outcome.backup_warning)}};
  // Comes last, since joining is meant for a restore that is already written. Its failure leaves
  // the counts above in the answer.
  if (cloud) {
    if (auto joined = join_after_restore(engine, *cloud)) out["cloud"] = std::move(*joined);
  }
  return out;
}

}  // namespace

Result<std::vector<review::CandidatePair>> import_candidates(const quorvel_runtime::Service& service,
                                                             const json& params) {
  auto path = param<std::filesystem::path>(params, "path");
  if (!path) return std::unexpected(path.error());
  std::string file_name;
  // The name is rebuilt character by character because it becomes part of the origin text of each
  // row.
  quorvel_core::utf8::for_each(path->filename().string(),
                               [&](char32_t c, std::size_t, std::size_t) { quorvel_core::utf8::append(file_name, c); });
  auto reply = service.preview_import_async(*path, true);
  // Three failures are told apart: a preview that cannot start, one that gives no answer in time,
  // and one that answers with an error. Only the second is reported as busy.
  if (!reply) return refuse(ErrorCode::invalid_argument, reply.error());
  auto answer = reply->wait_for(preview_wait);
  if (!answer) return refuse(ErrorCode::busy, review::texts::preview_timed_out);
  if (!*answer) return refuse(ErrorCode::invalid_argument, answer->error());

  std::vector<review::CandidatePair> out;
  const auto& rows = (*answer)->rows;
  out.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    // Rows are numbered from 1, so index 0 appears as "1". A row with an error stays in the list
    // and carries it along. The source note is used only when the row has no warning of its own.
    review::ReviewCandidate candidate{
        quorvel_core::fill(review::texts::import_origin, file_name, std::to_string(i + 1)), row.command, row.error,
        row.warning ? row.warning : row.source_note};
    out.emplace_back(std::move(candidate), std::nullopt);
  }
  return out;
}

Result<json> dispatch(engine::Engine& engine, std::string_view method, const json& params) {
  if (method == "review.open") return open(engine, params);
  // A change that does nothing, so reading the state uses the same lookup and locking as the real
  // changes.
  if (method == "review.state")
    return with_session(engine, params, [](Session&) -> std::expected<void, CoreError> { return {}; });
  if (method == "review.edit") return edit(engine, params);
  if (method == "review.set_checked") return set_checked(engine, params);
  if (method == "review.set_resolution") return set_resolution(engine, params);
  if (method == "review.remove") return remove(engine, params);
  if (method == "review.set_mode") return set_mode(engine, params);
  if (method == "review.close") return close(engine, params);
  if (method == "review.apply") return apply(engine, params);
  return refuse(ErrorCode::unsupported, unsupported_operation);
}

}  // namespace quorvel_mac_core::review_api
