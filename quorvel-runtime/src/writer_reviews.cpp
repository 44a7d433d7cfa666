// Review applies and cloud restores on the writer thread: checked against the library the review was computed
// on, preceded by a "before-review-" safety copy.

#include <string>
#include <utility>

#include "quorvel_runtime/texts.hpp"
#include "writer.hpp"

namespace quorvel_runtime {
namespace {

using quorvel_core::Command;

// Runs the checks, the safety copy and the reporting for both kinds of apply; `apply` does the
// store change and is called at most once, after every check has passed. It may capture the
// request by reference because it is finished before this function returns.
template <class Apply>
void apply_plan(Writer& writer, const review::ReviewPlan& plan, ReplySender<review::ReviewOutcome>& reply,
                Apply apply) {
  auto fail = [&](std::string message) { std::move(reply).send(std::unexpected(std::move(message))); };
  // A plan without rows still passes when `replace_all` is set, since replacing the library with
  // nothing is a change of its own.
  if (plan.inserts.empty() && plan.overwrites.empty() && !plan.replace_all)
    return fail(std::string(texts::review_selects_nothing));
  auto current = writer.store.load();
  if (!current) return fail(current.error());
  // Compares whole contents, so any command edited, added or deleted since the review was computed
  // refuses the plan. The test precedes the backup, so a refused plan leaves no safety copy
  // behind.
  if (*current != plan.expected) return fail(std::string(texts::review_library_changed));
  auto safety = backup_copy(writer, quorvel_store::CopyKind::before_review);
  if (!safety) return fail(std::string(texts::review_backup_failed) + safety.error());

  quorvel_store::Result<std::vector<Command>> after = apply();
  if (!after) return fail(after.error());

  publish_full_list(writer, std::move(*after), std::nullopt);
  review::ReviewOutcome outcome;
  outcome.inserted = plan.inserts.size();
  outcome.overwritten = plan.overwrites.size();
  // `current` was loaded before the apply, so its size is the old count: replacing 12 commands
  // with 5 inserts reports 12 removed and 5 inserted.
  outcome.removed_by_replace = plan.replace_all ? current->size() : 0;
  outcome.before_snapshot = std::move(*safety);
  // The plan is already committed here, so a failed rolling copy becomes a warning in a successful
  // outcome.
  if (auto rolling = backup_and_trim(writer, TrimmedCopies::remove_after_reply); !rolling) {
    outcome.backup_warning = rolling.error();
  }
  std::move(reply).send(std::move(outcome));
}

}  // namespace

void handle(Writer& writer, requests::ApplyReview& request) {
  const review::ReviewPlan& plan = request.plan;
  apply_plan(writer, plan, request.reply,
             [&] { return writer.store.apply_review(plan.expected, plan.inserts, plan.overwrites, plan.replace_all); });
}

// Differs from a review apply only in the store call, which also receives the uid map and the sync
// base of the restored data.
void handle(Writer& writer, requests::CloudRestore& request) {
  const review::ReviewPlan& plan = request.plan;
  apply_plan(writer, plan, request.reply, [&] {
    return writer.store.apply_cloud_restore(plan.expected, plan.inserts, plan.overwrites, plan.replace_all,
                                            request.uid_map, request.base);
  });
}

}  // namespace quorvel_runtime
