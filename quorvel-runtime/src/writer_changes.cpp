// Saves, deletes, batch changes and launch records on the writer thread.

#include <optional>
#include <string>
#include <utility>

#include "quorvel_runtime/texts.hpp"
#include "writer.hpp"

namespace quorvel_runtime {
namespace {

using quorvel_core::Command;

// Turns a failed rolling copy into optional text that can ride inside a successful outcome. It is
// used once the change is committed, when a missing copy can no longer be reported as a failed
// change.
std::optional<std::string> warning_of(const std::expected<void, std::string>& rolling_copy) {
  if (rolling_copy) return std::nullopt;
  return rolling_copy.error();
}

// Sending consumes the reply, so a handler has to return straight after calling this. Returning
// void lets callers write the refusal and the return as one statement.
template <class T>
void fail(ReplySender<T>& reply, std::string message) {
  std::move(reply).send(std::unexpected(std::move(message)));
}

enum class BatchChange { set_enabled, set_category, remove };

struct Batch {
  // Lives only for one apply_batch call: `selection` is a reference and `category` a view into the
  // request, so a Batch must not be kept after the handler returns. `enabled` and `category` count
  // only for the change that uses them.
  BatchChange change;
  const quorvel_store::Selection& selection;
  bool enabled = false;
  std::string_view category;
};

// Shared path of the three batch requests. Everything that can refuse the batch early comes before
// the store is changed. After the commit the index is published first and the reply sent last, so
// a caller that has its answer already finds the new list in the index.
void apply_batch(Writer& writer, const Batch& batch, ReplySender<BatchOutcome>& reply) {
  if (auto valid = quorvel_store::validate_selection(batch.selection); !valid) return fail(reply, valid.error());
  if (batch.change == BatchChange::set_category) {
    if (auto valid = quorvel_core::validate_category(batch.category); !valid) return fail(reply, valid.error());
  }
  // Read before the change so that a failure here still refuses the batch with nothing altered.
  // The map therefore predates the batch and can still hold entries for commands it removes.
  auto usage = writer.store.load_usage();
  if (!usage) return fail(reply, usage.error());
  auto safety = backup_copy(writer, quorvel_store::CopyKind::before_batch);
  if (!safety) return fail(reply, std::string(texts::batch_backup_failed) + safety.error());

  quorvel_store::Result<std::vector<Command>> after;
  // Each BatchChange needs its own case, because `after` is published below as the complete
  // library.
  switch (batch.change) {
    case BatchChange::set_enabled: after = writer.store.set_enabled_batch(batch.selection, batch.enabled); break;
    case BatchChange::set_category: after = writer.store.set_category_batch(batch.selection, batch.category); break;
    case BatchChange::remove: after = writer.store.delete_batch(batch.selection); break;
  }
  if (!after) return fail(reply, after.error());

  publish_full_list(writer, std::move(*after), std::move(*usage));
  BatchOutcome outcome{*safety, batch.selection.size(),
                       warning_of(backup_and_trim(writer, TrimmedCopies::remove_after_reply))};
  std::move(reply).send(std::move(outcome));
}

}  // namespace

void handle(Writer& writer, requests::Save& request) {
  auto stored = writer.store.save(request.command);
  if (!stored) return fail(request.reply, stored.error());
  // Publishing reads the stored command through a pointer, so it must come before the move into
  // the outcome below.
  publish_after_change(writer, &*stored, std::nullopt);
  SaveOutcome outcome{std::move(*stored), warning_of(backup_and_trim(writer, TrimmedCopies::remove_after_reply))};
  std::move(request.reply).send(std::move(outcome));
}

void handle(Writer& writer, requests::Delete& request) {
  // The copy before a delete is what makes the delete undoable; without it nothing is deleted.
  if (auto before = backup_and_trim(writer, TrimmedCopies::remove_after_reply); !before) {
    return fail(request.reply, before.error());
  }
  // From here on the delete is committed, so the second rolling copy can only add a warning,
  // whereas a failure of the first one refused the request.
  if (auto removed = writer.store.delete_command(request.id, request.revision); !removed)
    return fail(request.reply, removed.error());
  publish_after_change(writer, nullptr, request.id);
  DeleteOutcome outcome{request.id, warning_of(backup_and_trim(writer, TrimmedCopies::remove_after_reply))};
  std::move(request.reply).send(std::move(outcome));
}

void handle(Writer& writer, requests::SetEnabled& request) {
  apply_batch(writer, Batch{BatchChange::set_enabled, request.selection, request.enabled, {}}, request.reply);
}

void handle(Writer& writer, requests::SetCategory& request) {
  apply_batch(writer, Batch{BatchChange::set_category, request.selection, false, request.category}, request.reply);
}

void handle(Writer& writer, requests::DeleteMany& request) {
  apply_batch(writer, Batch{BatchChange::remove, request.selection, false, {}}, request.reply);
}

// Takes no backup and publishes no list, so the index generation stays the same and a launch does
// not look like a new library to readers.
void handle(Writer& writer, requests::RecordLaunch& request) {
  auto usage = writer.store.record_launch(request.id, request.time_ms);
  if (!usage) return fail(request.reply, usage.error());
  // One entry's usage changes in place, so the next search ranks with the new bonus without a rebuild.
  writer.index->set_usage(request.id, *usage);
  std::move(request.reply).send({});
}

}  // namespace quorvel_runtime
