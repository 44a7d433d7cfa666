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

// Builds and swaps in an index of `commands`. Without usage (it could not be read) the commands are still
// published, ranked without their bonus, and the index stays marked stale so that the next commit retries.
void swap_in(Writer& writer, std::vector<Command> commands, const quorvel_store::Result<quorvel_store::UsageMap>& usage) {
  if (!usage) writer.log("command usage could not be read, index published without it: " + usage.error());
  static const quorvel_store::UsageMap no_usage;
  writer.index->replace(SearchIndex::new_with_usage(std::move(commands), usage ? *usage : no_usage));
  writer.index_stale = !usage;
}

void rebuild_from_store(Writer& writer) {
  auto commands = writer.store.load();
  if (!commands) {
    writer.log("command index could not be rebuilt from the library: " + commands.error());
    writer.index_stale = true;
    return;
  }
  swap_in(writer, std::move(*commands), writer.store.load_usage());
}

// The published list with one command removed or put in place. The list stays in ascending id order, so a
// command that is not there yet goes to its place by id.
std::vector<Command> patched(std::vector<Command> list, const Command* changed, std::optional<std::int64_t> removed) {
  if (removed) std::erase_if(list, [&](const Command& c) { return c.id == *removed; });
  if (changed) {
    auto same = std::find_if(list.begin(), list.end(), [&](const Command& c) { return c.id == changed->id; });
    if (same != list.end()) {
      *same = *changed;
    } else {
      auto place = std::lower_bound(list.begin(), list.end(), changed->id,
                                    [](const Command& c, std::int64_t id) { return c.id < id; });
      list.insert(place, *changed);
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
    auto current = writer.index->read([](const SearchIndex& index) { return index.commands(); });
    swap_in(writer, patched(std::move(current), changed, removed), usage);
  });
}

void publish_full_list(Writer& writer, std::vector<Command> commands,
                       std::optional<quorvel_store::UsageMap> usage) {
  guarded(writer, [&] {
    if (usage) return swap_in(writer, std::move(commands), std::move(*usage));
    swap_in(writer, std::move(commands), writer.store.load_usage());
  });
}

}  // namespace quorvel_runtime
