/*
 * Keeps open review sessions, renders them as JSON and works out which saved commands receive the
 * bindings of an applied session. Opening splits each candidate from its binding and stores the
 * binding under the candidate's position, which serves as the row key from then on. The session
 * methods take no lock themselves, so callers hold the sessions' mutex around a call and for as
 * long as they use a returned pointer. Once the plan is written, the bindings are moved from row
 * keys to command ids.
 */
#include "quorvel_mac_core/review.hpp"

#include <algorithm>
#include <set>

#include <quorvel_core/normalize.hpp>

#include "quorvel_mac_core/command_type.hpp"
#include "review_texts.hpp"

namespace quorvel_mac_core::review {
namespace {

using nlohmann::json;
using quorvel_runtime::review::ReviewRow;
using quorvel_runtime::review::ReviewStatus;

std::string_view status_name(ReviewStatus status) {
  switch (status) {
    case ReviewStatus::ready: return "ready";
    case ReviewStatus::conflict: return "conflict";
    case ReviewStatus::blocked: return "blocked";
    case ReviewStatus::warning: return "warning";
  }
  // Reached only by a value that no case above names.
  return "ready";
}

// These words are the ones parse_resolution accepts, so a client can send back what it received.
// Change both together.
std::string_view resolution_name(Resolution resolution) {
  switch (resolution) {
    case Resolution::add: return "add";
    case Resolution::skip: return "skip";
    case Resolution::overwrite: return "overwrite";
    case Resolution::keep_both: return "keep_both";
  }
  return "add";
}

json optional_text(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

// Serves two maps with different keys: a session's bindings by row key and the saved bindings by
// command id.
template <class Map, class Key>
std::optional<command_type::Binding> binding_of(const Map& bindings, const Key& key) {
  auto it = bindings.find(key);
  return it == bindings.end() ? std::nullopt : std::optional<command_type::Binding>(it->second);
}

// The proposed command takes its binding from the session, where edits are kept. The command it
// conflicts with is already saved, so its binding is looked up by id among the saved ones.
json row_json(const ReviewRow& row, const Session& session, const Bindings& bindings) {
  json command = nullptr;
  if (row.command) {
    command = command_type::CommandDto::from_command(*row.command, binding_of(session.bindings, row.key)).to_json();
  }
  json conflict = nullptr;
  if (row.conflict_with) {
    conflict = command_type::CommandDto::from_command(*row.conflict_with, binding_of(bindings, row.conflict_with->id))
                   .to_json();
  }
  return json{{"key", row.key},
              {"checked", row.checked},
              {"status", status_name(row.status)},
              {"reason", optional_text(row.reason)},
              {"resolution", resolution_name(row.resolution)},
              {"origin", row.candidate.origin},
              {"command", std::move(command)},
              {"conflict_with", std::move(conflict)},
              {"edited", row.edited}};
}

}  // namespace

Result<std::uint32_t> ReviewSessions::open(std::string source, std::vector<CandidatePair> candidates,
                                           std::vector<quorvel_core::Command> existing, ReviewMode mode) {
  std::vector<ReviewCandidate> plain;
  std::map<std::uint32_t, command_type::Binding> bindings;
  plain.reserve(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    // With three candidates of which only the last is bound, the map holds just key 2. The
    // candidate is added to the plain list either way, which keeps positions and keys aligned.
    if (candidates[i].second) bindings.emplace(static_cast<std::uint32_t>(i), std::move(*candidates[i].second));
    plain.push_back(std::move(candidates[i].first));
  }
  auto review = quorvel_runtime::review::ReviewSession::create(std::move(plain), std::move(existing), mode);
  // Returns before any older session is evicted, so a failed opening costs the user no open
  // review.
  if (!review) return fail(ErrorCode::internal, review.error());
  while (sessions_.size() >= max_open) sessions_.erase(sessions_.begin());
  // The counter is not turned back on close, so the id of a closed session is not handed to the
  // next one.
  const std::uint32_t id = ++last_id_;
  sessions_.emplace(id, Session{std::move(*review), std::move(source), std::nullopt, std::move(bindings)});
  return id;
}

Result<std::uint32_t> ReviewSessions::open_cloud(std::vector<CandidatePair> candidates,
                                                 std::vector<quorvel_core::Command> existing, ReviewMode mode,
                                                 CloudContext context) {
  auto id = open("cloud", std::move(candidates), std::move(existing), mode);
  // The context is attached after opening. The caller's lock must cover both steps, or a session
  // could be seen without it.
  if (id) sessions_.at(*id).cloud = std::move(context);
  return id;
}

std::optional<Session> ReviewSessions::close(std::uint32_t id) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return std::nullopt;
  // The session is moved out before its entry is erased, so the caller can still use its rows and
  // bindings. Closing the same id again gives an empty optional.
  Session session = std::move(it->second);
  sessions_.erase(it);
  return session;
}

Result<Session*> ReviewSessions::get_mut(std::uint32_t id) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return fail(ErrorCode::not_found, std::string(texts::session_gone));
  // The pointer leads into the stored entry and is dead once that session is closed or evicted.
  return &it->second;
}

Result<ReviewMode> parse_mode(std::string_view text) {
  if (text == "merge") return ReviewMode::merge;
  if (text == "replace_all") return ReviewMode::replace_all;
  return fail(ErrorCode::invalid_argument, std::string(texts::bad_mode));
}

Result<Resolution> parse_resolution(std::string_view text) {
  if (text == "add") return Resolution::add;
  if (text == "skip") return Resolution::skip;
  if (text == "overwrite") return Resolution::overwrite;
  if (text == "keep_both") return Resolution::keep_both;
  return fail(ErrorCode::invalid_argument, std::string(texts::bad_resolution));
}

// Any mode other than merge is named "replace_all".
std::string_view mode_name(ReviewMode mode) { return mode == ReviewMode::merge ? "merge" : "replace_all"; }

json state(std::uint32_t id, const Session& session, const Bindings& bindings) {
  const auto& review = session.review;
  json rows = json::array();
  // Reserves in the underlying array, so adding the rows does not reallocate it repeatedly.
  rows.get_ref<json::array_t&>().reserve(review.rows().size());
  for (const auto& row : review.rows()) rows.push_back(row_json(row, session, bindings));
  const auto counts = review.counts();
  const auto summary = review.summary();
  // The plan is computed anew for each answer, so "can_apply" reflects the current checks,
  // resolutions and mode. A missing plan carries its reason.
  const auto plan = review.plan();
  json blocked_reason = nullptr;
  if (!plan) {
    // A merge whose rows are all skipped, say add 0, overwrite 0, keep_both 0 and skip 5, gets a
    // sentence of its own. In replace_all mode the plan's own error is shown even when these sums
    // are 0.
    const bool nothing = summary.add + summary.overwrite + summary.keep_both == 0 && review.mode() == ReviewMode::merge;
    blocked_reason = nothing ? std::string(texts::nothing_to_add) : plan.error();
  }
  return json{{"session", id},
              {"source", session.source},
              {"mode", mode_name(review.mode())},
              {"rows", std::move(rows)},
              {"counts",
               {{"all", counts.all},
                {"ready", counts.ready},
                {"conflict", counts.conflict},
                {"blocked", counts.blocked},
                {"warning", counts.warning},
                {"checked", counts.checked}}},
              {"summary",
               {{"add", summary.add},
                {"overwrite", summary.overwrite},
                {"keep_both", summary.keep_both},
                {"skip", summary.skip}}},
              {"can_apply", plan.has_value()},
              {"blocked_reason", std::move(blocked_reason)}};
}

std::vector<std::pair<std::int64_t, command_type::Binding>> applied_bindings(
    const Session& session, const std::vector<quorvel_core::Command>& before,
    const std::vector<quorvel_core::Command>& after) {
  // Ids present after the write but not before belong to inserted commands: from {1, 2} to {1, 2,
  // 7}, only 7 is fresh.
  std::set<std::int64_t> old_ids;
  for (const auto& c : before) old_ids.insert(c.id);
  std::vector<const quorvel_core::Command*> fresh;
  for (const auto& c : after) {
    if (!old_ids.contains(c.id)) fresh.push_back(&c);
  }

  // Inserted rows are found by the primary alias the plan gave them: a keep_both row carries a suffixed one.
  const auto plan = session.review.plan();
  // Walks the plan's inserts in step with the rows that insert, so both must be visited in the
  // same order.
  std::size_t next_insert = 0;

  std::vector<std::pair<std::int64_t, command_type::Binding>> out;
  for (const auto& row : session.review.rows()) {
    // Such rows are not written and must not use up an entry of the plan's inserts.
    if (!row.command || !row.checked || row.status == ReviewStatus::blocked) continue;
    const bool inserted = row.resolution == Resolution::add || row.resolution == Resolution::keep_both;
    std::string alias = row.command->alias;
    // Advances before the binding is looked up: a row without a binding also has an insert, and
    // skipping it would give later rows the wrong alias. Without a plan, the row's own alias is
    // used.
    if (inserted && plan && next_insert < plan->inserts.size()) alias = plan->inserts[next_insert++].alias;
    auto binding = session.bindings.find(row.key);
    if (binding == session.bindings.end()) continue;
    if (row.resolution == Resolution::overwrite && row.conflict_with) {
      // An overwritten command keeps its id, so the binding goes to the command the row conflicted
      // with.
      out.emplace_back(row.conflict_with->id, binding->second);
    }
    if (!inserted) continue;
    const std::string wanted = quorvel_core::normalize(alias);
    auto match =
        std::ranges::find_if(fresh, [&](const auto* c) { return quorvel_core::normalize(c->alias) == wanted; });
    // If no fresh command has the expected alias, the first one with the same target is taken.
    if (match == fresh.end()) {
      match = std::ranges::find_if(fresh, [&](const auto* c) { return c->target == row.command->target; });
    }
    if (match != fresh.end()) {
      out.emplace_back((*match)->id, binding->second);
      // A matched command is removed, so two rows with the same target cannot both bind to one id.
      fresh.erase(match);
    }
  }
  return out;
}

}  // namespace quorvel_mac_core::review
