/*
 * Checks a batch of candidate commands against the existing ones and turns the user's choices into
 * a plan. Every accepted change to the rows or the mode ends in refresh, which recomputes status,
 * clash and resolution for the rows from top to bottom, so within the batch a row clashes only
 * with rows above it. plan changes nothing in the session: it builds inserts and overwrites from
 * the settled rows, then checks the resulting set of aliases once more on its own.
 */
#include "quorvel_runtime/review_session.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "quorvel_core/fill.hpp"
#include "quorvel_core/normalize.hpp"
#include "review_texts.hpp"

namespace quorvel_runtime::review {
namespace {

using quorvel_core::Command;

// Aliases are compared in this form throughout, so two spellings that normalize alike count as the
// same alias.
std::vector<std::string> normalized_aliases(const Command& command) {
  std::vector<std::string> out;
  for (auto alias : command.aliases()) out.push_back(quorvel_core::normalize(alias));
  return out;
}

std::unexpected<std::string> refuse(std::string_view sentence) { return std::unexpected(std::string(sentence)); }

bool takes_part(const ReviewRow& row) {
  return row.checked && row.status != ReviewStatus::blocked && row.resolution != Resolution::skip;
}

// Every alias of the command with "-n" appended, for the first n whose aliases are all free.
std::optional<Command> with_free_suffix(const Command& command, const std::unordered_set<std::string>& taken) {
  // All aliases share one number: with aliases a and b and only "b-2" taken, the result is a-3 and
  // b-3, although a-2 was free. When 999 is taken too, the caller gets nothing.
  for (int n = 2; n <= 999; ++n) {
    const std::string suffix = "-" + std::to_string(n);
    Command renamed = command;
    renamed.alias += suffix;
    for (auto& extra : renamed.extra_aliases) extra += suffix;
    const auto aliases = normalized_aliases(renamed);
    if (std::ranges::none_of(aliases, [&](const std::string& a) { return taken.contains(a); })) return renamed;
  }
  return std::nullopt;
}

}  // namespace

std::expected<ReviewSession, std::string> ReviewSession::create(std::vector<ReviewCandidate> candidates,
                                                                std::vector<Command> existing, ReviewMode mode) {
  // Keys are 32-bit indexes, so a larger batch would give two rows the same key.
  if (candidates.size() > std::numeric_limits<std::uint32_t>::max()) return refuse(texts::too_many_rows);
  std::vector<ReviewRow> rows;
  rows.reserve(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    ReviewRow row;
    // Copied before the candidate is moved on the next line; the other order would read a
    // moved-from command. The candidate keeps its own command while the row's copy can be edited.
    row.command = candidates[i].command;
    row.candidate = std::move(candidates[i]);
    // The key is the position in the original batch. Rows are erased but never reordered, so keys
    // stay unique and ascending, which the binary search in find needs.
    row.key = static_cast<std::uint32_t>(i);
    rows.push_back(std::move(row));
  }
  ReviewSession session(std::move(rows), std::move(existing), mode);
  session.refresh();
  return session;
}

// After row 1 is removed from 0, 1, 2, the search for 1 lands on 2; the comparison of keys turns
// that into null. The pointer holds only until rows_ next changes size.
ReviewRow* ReviewSession::find(std::uint32_t key) {
  auto it = std::ranges::lower_bound(rows_, key, {}, &ReviewRow::key);
  return it != rows_.end() && it->key == key ? &*it : nullptr;
}

// Settles all rows in one pass. batch_aliases holds only what earlier rows have claimed, so the
// order of the rows decides which of two equal aliases is reported as the clash.
void ReviewSession::refresh() {
  std::unordered_map<std::string, std::size_t> existing_aliases;
  // In replace_all mode the map stays empty, so no row can clash with an existing command or be
  // set to overwrite one.
  if (mode_ == ReviewMode::merge) {
    for (std::size_t i = 0; i < existing_.size(); ++i) {
      for (auto& alias : normalized_aliases(existing_[i])) existing_aliases.try_emplace(std::move(alias), i);
    }
  }
  std::unordered_map<std::string, std::uint32_t> batch_aliases;

  for (ReviewRow& row : rows_) {
    // Kept because the resolution below changes on a transition between statuses, not on the
    // status alone; a row that was and still is in conflict keeps the user's choice.
    const ReviewStatus old_status = row.status;
    row.conflict_with.reset();

    std::optional<std::string> blocked_reason;
    // An edited row is judged by its current command alone; the error that came with the candidate
    // counts only until the first edit.
    if (!row.command) {
      blocked_reason = row.candidate.error.value_or(std::string(texts::unparsable_row));
    } else if (row.edited || !row.candidate.error) {
      if (auto valid = row.command->validate(); !valid) blocked_reason = valid.error();
    } else {
      blocked_reason = row.candidate.error;
    }
    // Leaves before the aliases are claimed, so a blocked row never makes a later row clash.
    // chosen_resolution is left as it was.
    if (blocked_reason) {
      row.status = ReviewStatus::blocked;
      row.reason = std::move(blocked_reason);
      row.checked = false;
      row.resolution = Resolution::skip;
      continue;
    }

    const auto aliases = normalized_aliases(*row.command);
    std::optional<std::size_t> existing_hit;
    for (const auto& alias : aliases) {
      if (auto it = existing_aliases.find(alias); it != existing_aliases.end()) {
        existing_hit = it->second;
        break;
      }
    }
    std::optional<std::uint32_t> batch_hit;
    // A clash with an existing command takes precedence, and only that kind sets conflict_with,
    // without which overwrite is refused.
    if (!existing_hit) {
      for (const auto& alias : aliases) {
        if (auto it = batch_aliases.find(alias); it != batch_aliases.end()) {
          batch_hit = it->second;
          break;
        }
      }
    }
    if (existing_hit) {
      row.status = ReviewStatus::conflict;
      row.conflict_with = existing_[*existing_hit];
      row.reason = quorvel_core::fill(texts::clash_with_existing, row.conflict_with->alias);
    } else if (batch_hit) {
      row.status = ReviewStatus::conflict;
      // The number shown is the original position: key 4 reads as row 5, even after rows above it
      // were removed.
      row.reason = quorvel_core::fill(texts::clash_with_row, std::to_string(std::uint64_t(*batch_hit) + 1));
    } else if (row.candidate.warning) {
      row.status = ReviewStatus::warning;
      row.reason = row.candidate.warning;
    } else {
      row.status = ReviewStatus::ready;
      row.reason.reset();
    }

    const bool is_conflict = row.status == ReviewStatus::conflict;
    // Entered by a row that has just begun to clash, and by an overwrite whose target is gone.
    // With no earlier choice the fallback is add, which becomes skip here, so a new clash is left
    // out until the user decides.
    if ((is_conflict && old_status != ReviewStatus::conflict) ||
        (row.resolution == Resolution::overwrite && !row.conflict_with)) {
      switch (row.chosen_resolution.value_or(Resolution::add)) {
        case Resolution::skip: row.resolution = Resolution::skip; break;
        case Resolution::keep_both: row.resolution = Resolution::keep_both; break;
        case Resolution::overwrite:
          // The remembered overwrite has no target when the row clashes only with another row of
          // the batch.
          row.resolution = row.conflict_with ? Resolution::overwrite : Resolution::skip;
          break;
        case Resolution::add: row.resolution = Resolution::skip; break;
      }
      if (old_status == ReviewStatus::blocked) row.checked = true;
    }
    // Not an else: an overwrite left without its existing command first falls back, then a row that stopped
    // clashing is added again.
    if (!is_conflict && (old_status == ReviewStatus::conflict || old_status == ReviewStatus::blocked)) {
      row.resolution = Resolution::add;
      if (old_status == ReviewStatus::blocked) row.checked = true;
    }

    // Only rows that will be imported claim aliases. If rows 1, 2 and 3 share one, 2 and 3 both
    // name row 1; once row 1 is unchecked, row 2 becomes free to claim it and row 3 names row 2.
    if (row.checked && row.resolution != Resolution::skip) {
      for (const auto& alias : aliases) batch_aliases.try_emplace(alias, row.key);
    }
  }
}

ReviewCounts ReviewSession::counts() const {
  ReviewCounts c;
  for (const auto& row : rows_) {
    ++c.all;
    switch (row.status) {
      case ReviewStatus::ready: ++c.ready; break;
      case ReviewStatus::conflict: ++c.conflict; break;
      case ReviewStatus::blocked: ++c.blocked; break;
      case ReviewStatus::warning: ++c.warning; break;
    }
    // A checked row set to skip is counted too, so this can exceed the add, overwrite and
    // keep_both totals of summary.
    if (row.checked && row.status != ReviewStatus::blocked) ++c.checked;
  }
  return c;
}

ReviewSummary ReviewSession::summary() const {
  ReviewSummary s;
  for (const auto& row : rows_) {
    // Blocked rows appear in no total, not even skip.
    if (row.status == ReviewStatus::blocked) continue;
    if (!row.checked || row.resolution == Resolution::skip) {
      ++s.skip;
    } else if (row.resolution == Resolution::add) {
      ++s.add;
    } else if (row.resolution == Resolution::overwrite) {
      ++s.overwrite;
    } else {
      ++s.keep_both;
    }
  }
  return s;
}

// Unknown keys and blocked rows are passed over silently. One refresh at the end settles the
// clashes for the whole selection.
void ReviewSession::set_checked_many(const std::vector<std::uint32_t>& keys, bool checked) {
  for (auto key : keys) {
    if (ReviewRow* row = find(key); row && row->status != ReviewStatus::blocked) row->checked = checked;
  }
  refresh();
}

// Changes only the row it is given; the caller must run refresh afterwards, since other rows may
// depend on the aliases this one claims or gives up.
std::expected<void, std::string> ReviewSession::apply_resolution(ReviewRow& row, Resolution resolution) {
  if (row.status == ReviewStatus::blocked) return refuse(texts::row_blocked);
  if (resolution == Resolution::overwrite && !row.conflict_with) return refuse(texts::overwrite_needs_existing);
  if (row.status == ReviewStatus::conflict) {
    if (resolution == Resolution::add) {
      return refuse(row.conflict_with ? texts::add_clashes_existing : texts::add_clashes_row);
    }
    row.resolution = resolution;
    // Remembered only for a clash, so refresh can bring the choice back if the clash goes away and
    // returns.
    row.chosen_resolution = resolution;
    return {};
  }
  // A row without a clash accepts only add and skip; overwrite was already refused above for want
  // of an existing command.
  if (resolution == Resolution::keep_both) return refuse(texts::keep_both_without_clash);
  row.resolution = resolution;
  return {};
}

std::expected<void, std::string> ReviewSession::set_resolution(std::uint32_t key, Resolution resolution) {
  ReviewRow* row = find(key);
  if (!row) return refuse(texts::row_gone);
  auto applied = apply_resolution(*row, resolution);
  if (applied) refresh();
  return applied;
}

std::size_t ReviewSession::set_resolution_many(const std::vector<std::uint32_t>& keys, Resolution resolution) {
  // The set makes a repeated key count once. Rows are judged by their statuses from before the
  // call, because refresh runs after the loop; refused rows are left as they were.
  const std::set<std::uint32_t> wanted(keys.begin(), keys.end());
  std::size_t changed = 0;
  for (ReviewRow& row : rows_) {
    if (wanted.contains(row.key) && apply_resolution(row, resolution)) ++changed;
  }
  refresh();
  return changed;
}

std::expected<void, std::string> ReviewSession::edit(std::uint32_t key, Command command) {
  // Checked before the row is touched, so a refused edit leaves the old command in place.
  if (auto valid = command.validate(); !valid) return std::unexpected(valid.error());
  ReviewRow* row = find(key);
  if (!row) return refuse(texts::row_gone);
  row->command = std::move(command);
  row->edited = true;
  // The remembered choice belonged to the old aliases; if the edited row newly clashes, it starts
  // from skip.
  row->chosen_resolution.reset();
  refresh();
  return {};
}

std::size_t ReviewSession::remove(const std::vector<std::uint32_t>& keys) {
  const std::set<std::uint32_t> doomed(keys.begin(), keys.end());
  const std::size_t before = rows_.size();
  std::erase_if(rows_, [&](const ReviewRow& row) { return doomed.contains(row.key); });
  refresh();
  // Counts rows that were really there; unknown or repeated keys add nothing.
  return before - rows_.size();
}

void ReviewSession::set_mode(ReviewMode mode) {
  mode_ = mode;
  refresh();
}

std::expected<ReviewPlan, std::string> ReviewSession::plan() const {
  // Filled completely before any renaming, so a new suffix also avoids the aliases of rows further
  // down, not only those already handled.
  std::unordered_set<std::string> taken;
  for (const auto& c : existing_) {
    for (auto& alias : normalized_aliases(c)) taken.insert(std::move(alias));
  }
  for (const auto& row : rows_) {
    if (row.checked && row.resolution != Resolution::skip && row.command) {
      for (auto& alias : normalized_aliases(*row.command)) taken.insert(std::move(alias));
    }
  }

  ReviewPlan plan;
  plan.replace_all = mode_ == ReviewMode::replace_all;
  std::set<std::int64_t> overwritten;
  for (const auto& row : rows_) {
    if (!takes_part(row) || !row.command) continue;
    Command copy = *row.command;
    switch (row.resolution) {
      case Resolution::add: plan.inserts.push_back(std::move(copy)); break;
      case Resolution::overwrite:
        if (!row.conflict_with) return refuse(texts::overwrite_needs_existing);
        // Two rows can clash with the same command through different aliases, and both can be set
        // to overwrite it; the second insert into the set fails here.
        if (!overwritten.insert(row.conflict_with->id).second) {
          return std::unexpected(quorvel_core::fill(texts::overwritten_twice, row.conflict_with->alias));
        }
        // The row's content takes over the identity and revision of the command as it stood in
        // existing_.
        copy.id = row.conflict_with->id;
        copy.revision = row.conflict_with->revision;
        plan.overwrites.push_back(std::move(copy));
        break;
      case Resolution::keep_both: {
        auto renamed = with_free_suffix(copy, taken);
        if (!renamed) return std::unexpected(quorvel_core::fill(texts::no_free_alias, copy.alias));
        // The suffix changes the aliases after refresh validated them, so the renamed command is
        // validated again. Its aliases then join taken: two rows "mail" kept beside an existing
        // "mail" become mail-2 and mail-3.
        if (auto valid = renamed->validate(); !valid) return std::unexpected(valid.error());
        for (auto& alias : normalized_aliases(*renamed)) taken.insert(std::move(alias));
        plan.inserts.push_back(std::move(*renamed));
        break;
      }
      case Resolution::skip: break;
    }
  }

  // Replays the aliases of the library as it would be after the import. refresh stops at the first
  // existing hit, so a row with aliases a and b that overwrites the owner of a may still collide
  // with another command owning b; that is caught here.
  std::unordered_set<std::string> seen;
  auto claim = [&](const Command& c) -> std::expected<void, std::string> {
    for (auto alias : c.aliases()) {
      if (!seen.insert(quorvel_core::normalize(alias)).second) {
        return std::unexpected(quorvel_core::fill(texts::alias_twice_after, alias));
      }
    }
    return {};
  };
  if (!plan.replace_all) {
    for (const auto& c : existing_) {
      // An overwritten command gives up its old aliases; its new ones are claimed from
      // plan.overwrites below.
      if (overwritten.contains(c.id)) continue;
      if (auto ok = claim(c); !ok) return std::unexpected(ok.error());
    }
  }
  for (const auto* list : {&plan.overwrites, &plan.inserts}) {
    for (const auto& c : *list) {
      if (auto ok = claim(c); !ok) return std::unexpected(ok.error());
    }
  }

  // In merge mode overwrites alone are enough for a plan; replacing everything needs at least one
  // insert.
  if (plan.inserts.empty()) {
    if (plan.replace_all) return refuse(texts::replace_all_empty);
    if (plan.overwrites.empty()) return refuse(texts::nothing_selected);
  }
  // The plan carries the list of commands it was worked out against.
  plan.expected = existing_;
  return plan;
}

}  // namespace quorvel_runtime::review
