// Republishing the command index after a commit. Once the store has committed, the change is done whatever
// happens here: a failure is logged and healed by rebuilding the index from the store, never reported to the
// caller as a failed change.

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "writer.hpp"

namespace quorvel_runtime {
namespace {

using quorvel_core::Command;
using quorvel_core::SearchIndex;

using quorvel_core::RecordPtr;

// A copy of the published index; cheap, as it shares the records and prepared texts.
SearchIndex published(Writer& writer) {
  return writer.index->read([](const SearchIndex& index) { return index; });
}

// Swaps in an index of `records`. Without usage (it could not be read) the commands are still published, ranked
// without their bonus, and the index stays marked stale so that the next commit retries.
void swap_in(Writer& writer, std::vector<RecordPtr> records,
             const quorvel_store::Result<quorvel_store::UsageMap>& usage) {
  if (!usage) writer.log("command usage could not be read, index published without it: " + usage.error());
  static const quorvel_store::UsageMap no_usage;
  SearchIndex current = published(writer);
  writer.index->replace(SearchIndex::from_records(std::move(records), usage ? *usage : no_usage, &current));
  writer.index_stale = !usage;
  // Held until after the reply, so that letting go of the replaced list's records never delays it; an index made
  // from the shared list (the engine's) may hold it longer, through the list's one count.
  writer.retired_index = std::move(current);
}

// The records of `commands`, sharing those the published index already holds for unchanged commands.
std::vector<RecordPtr> records_of(Writer& writer, std::vector<Command> commands) {
  return SearchIndex::records_reusing(std::move(commands), published(writer));
}

void rebuild_from_store(Writer& writer) {
  auto commands = writer.store.load();
  if (!commands) {
    writer.log("command index could not be rebuilt from the library: " + commands.error());
    writer.index_stale = true;
    return;
  }
  swap_in(writer, records_of(writer, std::move(*commands)), writer.store.load_usage());
}

// The published records with one command removed or put in place. The list stays in ascending id order, so a
// command that is not there yet goes to its place by id. Only the changed command gets a new record.
std::vector<RecordPtr> patched(std::vector<RecordPtr> list, const Command* changed,
                               std::optional<std::int64_t> removed) {
  if (removed) std::erase_if(list, [&](const RecordPtr& r) { return r->command.id == *removed; });
  if (changed) {
    RecordPtr record = quorvel_core::make_record(*changed);
    auto place = std::lower_bound(list.begin(), list.end(), changed->id,
                                  [](const RecordPtr& r, std::int64_t id) { return r->command.id < id; });
    if (place != list.end() && (*place)->command.id == changed->id) {
      *place = std::move(record);
    } else {
      list.insert(place, std::move(record));
    }
  }
  return list;
}

template <class Step>
void guarded(Writer& writer, Step step) {
  try {
    step();
  } catch (const std::exception& failure) {
    writer.log(std::string("command index not republished: ") + failure.what());
    writer.index_stale = true;
  }
}

}  // namespace

void publish_after_change(Writer& writer, const Command* changed, std::optional<std::int64_t> removed) {
  guarded(writer, [&] {
    if (writer.index_stale) return rebuild_from_store(writer);
    auto usage = writer.store.load_usage();
    if (!usage) {
      writer.log("command usage could not be read after a commit: " + usage.error());
      return rebuild_from_store(writer);
    }
    auto current = writer.index->read([](const SearchIndex& index) { return index.records(); });
    swap_in(writer, patched(std::move(current), changed, removed), usage);
  });
}

void publish_full_list(Writer& writer, std::vector<Command> commands, std::optional<quorvel_store::UsageMap> usage) {
  guarded(writer, [&] {
    auto records = records_of(writer, std::move(commands));
    if (usage) return swap_in(writer, std::move(records), std::move(*usage));
    swap_in(writer, std::move(records), writer.store.load_usage());
  });
}

}  // namespace quorvel_runtime
