/*
 * Builds one index over commands, applications, system items and shortcuts, and answers queries
 * from it. Everything hangs on positions: commands come first, the other entries follow, and
 * position i means the same entry in the ids and in the search records. build takes over what it
 * can from a previous index, and when only the usage differs it hands over to with_usage, which
 * shares the entries outright. Queries go the other way: a hit's id or an item's key is mapped to
 * a position, and the position to an item.
 */
#include "quorvel_mac_core/search.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <unordered_set>

#include <quorvel_core/alias.hpp>
#include <quorvel_core/normalize.hpp>

#include "search_items.hpp"

namespace quorvel_mac_core::search {
namespace {

using command_type::Binding;
using command_type::CommandDto;
using command_type::CommandType;
using items::Item;
using items::ItemKind;
using quorvel_core::Command;
using quorvel_core::CommandUsage;

// A command as the sources give it: from a transfer form (no record yet) or with the library's record.
struct GivenCommand {
  // Borrowed from the Sources being built, so the list of these must be dropped before the
  // commands it points to.
  const Command* command;
  quorvel_core::RecordPtr* record;  // the library's record, moved into the index; null for a transfer form
  const Binding* binding;           // null for none
  CommandType command_type;
  std::int64_t id;
};

// With std::equal_to<>, is_transparent lets the tables be searched by a string_view without
// building a std::string first.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;
// Application path -> how many open commands target it.
using TargetCounts = std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>>;

// "cmd:" and the decimal id as written by std::to_string, and nothing else.
std::optional<std::int64_t> canonical_command_id(std::string_view key) {
  if (!key.starts_with(kCommandPrefix)) return std::nullopt;
  const std::string_view digits = key.substr(kCommandPrefix.size());
  std::int64_t id = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // Comparing with std::to_string leaves each command exactly one key: "cmd:007" parses as 7, but
  // "7" differs from "007", so it is refused. Empty digits, trailing characters and values out of
  // range fail the earlier tests.
  if (ec != std::errc() || end != digits.data() + digits.size() || std::to_string(id) != digits) return std::nullopt;
  return id;
}

// Two absent bindings are equal; an absent and a present one are not.
bool same_binding(const Binding* kept, const Binding* given) { return kept ? given && *kept == *given : !given; }

}  // namespace

// Everything of an index but the usage; shared by an index and the indexes rebuilt after launches.
struct UnifiedIndex::Entries {
  std::vector<CommandType> command_types;               // of the commands, at positions 0 .. size - 1
  std::unordered_map<std::size_t, Binding> bindings;    // by position, for the commands that have one
  std::vector<Kept> others;                             // applications, system items, shortcuts
  std::vector<std::int64_t> ids;                        // identifier at each position
  bool ids_ascending = true;                            // then `by_id` stays empty and `ids` is searched
  std::unordered_map<std::int64_t, std::size_t> by_id;  // identifier -> first position
  std::unordered_map<std::string, std::size_t> by_key;  // item key -> position, for all but commands
  std::optional<std::string> home;                      // HOME at build time, for icons

  // The sources as given, to tell a usage-only change from any other.
  std::vector<catalog::AppEntry> apps;
  std::vector<system_items::SystemItem> system_items;
  std::vector<std::string> shortcuts;
  std::set<std::string> hidden;
  // Every path of `apps`, with the open commands that target it: a build after a save recounts only the
  // commands that changed.
  TargetCounts open_targets;

  const Binding* bound_at(std::size_t position) const {
    if (bindings.empty()) return nullptr;
    auto it = bindings.find(position);
    return it == bindings.end() ? nullptr : &it->second;
  }

  // `records` are those of an index built on these entries.
  bool same_sources(const std::vector<GivenCommand>& given, const Sources& s,
                    const std::vector<quorvel_core::RecordPtr>& records) const {
    // Equal sizes make every position below valid in command_types and in the records, whose first
    // entries are the commands.
    if (given.size() != command_types.size()) return false;
    for (std::size_t i = 0; i < given.size(); ++i) {
      const quorvel_core::CommandRecord* kept = records[i].get();
      if (command_types[i] != given[i].command_type || !same_binding(bound_at(i), given[i].binding)) return false;
      // The same record object needs no further look. Otherwise the commands are compared by
      // value, so a command that was loaded again without a change does not force a rebuild.
      if (!(given[i].record && kept == given[i].record->get()) && !(kept->command == *given[i].command)) return false;
    }
    // Usage is left out on purpose: build answers true here by calling with_usage.
    return apps == s.apps && system_items == s.system_items && shortcuts == s.shortcuts && hidden == s.hidden;
  }

  // Both branches give the first position of a repeated id: lower_bound stops at the first equal
  // one, and emplace in build keeps the first one inserted.
  std::optional<std::size_t> position_of(std::int64_t id) const {
    if (!ids_ascending) {
      auto it = by_id.find(id);
      if (it == by_id.end()) return std::nullopt;
      return it->second;
    }
    auto it = std::lower_bound(ids.begin(), ids.end(), id);
    if (it == ids.end() || *it != id) return std::nullopt;
    return static_cast<std::size_t>(it - ids.begin());
  }

  std::optional<std::size_t> position_of_key(std::string_view key) const {
    if (auto id = canonical_command_id(key)) {
      auto at = position_of(*id);
      // An id that belongs to an application, system item or shortcut must not be reachable as a
      // command. With 3 commands, a position of 3 or more is refused here.
      if (!at || *at >= command_types.size()) return std::nullopt;
      return at;
    }
    auto it = by_key.find(std::string(key));
    if (it == by_key.end()) return std::nullopt;
    return it->second;
  }
};

namespace {

Command synthetic(std::int64_t id, std::string_view alias_source, std::string_view title, std::string_view target,
                  const std::vector<std::string>& names) {
  Command command = Command::create(quorvel_core::alias_from_name(alias_source), title, target);
  command.id = id;
  // Computed after create, because names that repeat the primary alias are dropped.
  command.extra_aliases = extra_aliases_from(command.alias, names);
  return command;
}

// The commands as given and, against the previous index's commands, those it had that are gone or replaced
// and the positions of those it did not have. A record it had is matched by pointer and is not read again.
struct Given {
  std::vector<GivenCommand> commands;
  // The two lists below are filled only when this is set.
  bool diffed = false;
  // These point into the previous index's records, so that index must outlive the build.
  std::vector<const Command*> left;
  // Positions in `commands`, not identifiers.
  std::vector<std::size_t> arrived;
};

const Binding* binding_of(const Sources& sources, std::int64_t id) {
  if (sources.bindings.empty()) return nullptr;
  auto it = sources.bindings.find(id);
  return it == sources.bindings.end() ? nullptr : &it->second;
}

CommandType type_of(const Command& command, const Binding* binding) {
  static const std::optional<Binding> unbound;
  return binding ? command_type::derive_type(command, *binding) : command_type::derive_type(command, unbound);
}

// `before_records` are those of the index built on `before`.
Given given_commands(Sources& sources, const UnifiedIndex::Entries* before,
                     const std::vector<quorvel_core::RecordPtr>& before_records) {
  Given out;
  out.commands.reserve(sources.commands.size() + sources.command_records.size());
  for (const CommandDto& dto : sources.commands) {
    out.commands.push_back(
        {&dto.command, nullptr, dto.binding ? &*dto.binding : nullptr, dto.command_type, dto.command.id});
  }
  const auto add = [&](quorvel_core::RecordPtr& record, std::int64_t id) {
    const Binding* binding = binding_of(sources, id);
    out.commands.push_back({&record->command, &record, binding, type_of(record->command, binding), id});
  };
  // Transfer forms have no record to match by pointer, so any of them rules out a diff, as does
  // the lack of a previous index. Every command is then taken as new.
  if (!before || !sources.commands.empty()) {
    for (quorvel_core::RecordPtr& record : sources.command_records) add(record, record->command.id);
    return out;
  }
  // Both lists are in id order as the library keeps them; any other order only makes more records new.
  out.diffed = true;
  // Counts commands only, so the walk over the previous ids stops before the synthetic entries
  // that follow them.
  const std::size_t kept = before->command_types.size();
  std::size_t k = 0;
  const auto matched = [&](quorvel_core::RecordPtr& record) {
    const std::int64_t id = before->ids[k];
    const Binding* binding = binding_of(sources, id);
    // An unchanged record can still have gained, lost or changed its binding, which may change its
    // type. The type is derived again only in that case.
    const CommandType type =
        same_binding(before->bound_at(k), binding) ? before->command_types[k] : type_of(record->command, binding);
    out.commands.push_back({&record->command, &record, binding, type, id});
    ++k;
  };
  // A merge of two lists in id order. With records 1, 2, 3 before and 1, a replaced 2 and 4 now: 1
  // matches; the new 2 arrives at position 1 and the old 2 leaves; 3 leaves because 3 < 4, and 4
  // arrives at position 2.
  for (quorvel_core::RecordPtr& record : sources.command_records) {
    if (k < kept && before_records[k] == record) {
      matched(record);
      continue;
    }
    const std::int64_t id = record->command.id;
    while (k < kept && before->ids[k] < id) out.left.push_back(&before_records[k++]->command);
    // Tried again because skipping removed records may have brought the walk to this one. With 1,
    // 2, 3 before and 1, 3 now, record 3 first meets 2, which leaves, and then matches.
    if (k < kept && before_records[k] == record) {
      matched(record);
      continue;
    }
    // Taken before add appends, so the size is the position the command is about to get.
    out.arrived.push_back(out.commands.size());
    add(record, id);
    // Same id but another record: the command was replaced, so the old one leaves as the new one
    // arrives.
    if (k < kept && before->ids[k] == id) out.left.push_back(&before_records[k++]->command);
  }
  while (k < kept) out.left.push_back(&before_records[k++]->command);
  return out;
}

// The map holds application paths only and is never extended here, so commands that open anything
// else are ignored. A step of -1 is converted to the unsigned count type and wraps, which
// subtracts one.
void count_target(TargetCounts& counts, const Command& command, int step) {
  if (command.kind != quorvel_core::ActionKind::open) return;
  if (auto it = counts.find(without_trailing_slashes(command.target)); it != counts.end()) it->second += step;
}

// Open commands per application path: the previous counts patched by the commands that changed when the
// applications are the same, else counted anew.
TargetCounts open_targets(const std::vector<std::string>& app_paths, const Given& given, const Sources& sources,
                          const UnifiedIndex::Entries* before) {
  // `before` may be read because diffed is set only when there is a previous index. If a command
  // that opened an application is replaced by one that opens something else, a count of 2 becomes
  // 1.
  if (given.diffed && before->apps == sources.apps) {
    TargetCounts counts = before->open_targets;
    for (const Command* command : given.left) count_target(counts, *command, -1);
    for (std::size_t at : given.arrived) count_target(counts, *given.commands[at].command, 1);
    return counts;
  }
  TargetCounts counts;
  // Every application gets a count, even zero: count_target updates existing paths only, and
  // covered_apps relies on finding each one.
  for (const std::string& path : app_paths) counts.emplace(path, 0);
  for (const GivenCommand& command : given.commands) count_target(counts, *command.command, 1);
  return counts;
}

// Applications a command stands for: opened by path, or bound to it as "app".
std::vector<bool> covered_apps(const std::vector<catalog::AppEntry>& apps, const std::vector<std::string>& app_paths,
                               const TargetCounts& open_targets, const std::vector<GivenCommand>& commands) {
  TextSet bundle_ids;
  for (const GivenCommand& given : commands) {
    if (given.binding && given.binding->role == command_type::BindingRole::app) bundle_ids.insert(given.binding->value);
  }
  std::vector<bool> out(apps.size());
  for (std::size_t i = 0; i < apps.size(); ++i) {
    // The lookup cannot miss, since open_targets holds every path in app_paths. The empty test
    // keeps applications without a bundle identifier from matching a binding with an empty value.
    out[i] = open_targets.find(app_paths[i])->second > 0 ||
             (!apps[i].bundle_id.empty() && bundle_ids.contains(apps[i].bundle_id));
  }
  return out;
}

quorvel_core::UsageMap usage_by_id(const std::map<std::string, CommandUsage>& usage,
                                   const UnifiedIndex::Entries& entries) {
  quorvel_core::UsageMap out;
  for (const auto& [key, value] : usage) {
    // Usage of a key this index does not hold, such as a hidden application, is left out of the
    // index's own map.
    if (auto at = entries.position_of_key(key)) out[entries.ids[*at]] = value;
  }
  return out;
}

std::vector<std::pair<std::int64_t, std::int64_t>> recent_of(const quorvel_core::UsageMap& usage) {
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  out.reserve(usage.size());
  for (const auto& [id, value] : usage) out.emplace_back(id, value.last_launch_ms);
  // Newest first, and the smaller id first on a tie, so the order does not depend on the map. Ids
  // 5 and 2 launched at 100 and id 9 at 300 give 9, 2, 5.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return a.first < b.first;
  });
  return out;
}

// The identifiers whose usage differs between the two maps.
std::vector<std::int64_t> changed_ids(const quorvel_core::UsageMap& before, const quorvel_core::UsageMap& after) {
  std::vector<std::int64_t> out;
  auto b = before.begin();
  auto a = after.begin();
  // A merge that needs both maps in ascending id order. Ids found on one side only count as
  // changed too: with 1 and 2 before, and 2 with new values and 3 after, the result is 1, 2, 3.
  while (b != before.end() || a != after.end()) {
    if (a == after.end() || (b != before.end() && b->first < a->first)) {
      out.push_back((b++)->first);
    } else if (b == before.end() || a->first < b->first) {
      out.push_back((a++)->first);
    } else {
      if (!(a->second == b->second)) out.push_back(a->first);
      ++a, ++b;
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> extra_aliases_from(std::string_view primary, const std::vector<std::string>& names) {
  // Starting with the primary alias keeps it from being repeated as an extra one. Comparison is on
  // the normalized form, while the alias is stored as derived.
  std::unordered_set<std::string> seen{quorvel_core::normalize(primary)};
  std::vector<std::string> out;
  for (const std::string& name : names) {
    // The limit counts aliases kept, not names read, so empty and repeated ones use up no place.
    if (out.size() >= kMaxExtraAliases) break;
    std::string alias = quorvel_core::alias_from_name(name);
    if (alias.empty()) continue;
    if (!seen.insert(quorvel_core::normalize(alias)).second) continue;
    out.push_back(std::move(alias));
  }
  return out;
}

std::shared_ptr<const UnifiedIndex> UnifiedIndex::build(Sources sources) { return build(std::move(sources), nullptr); }

std::shared_ptr<const UnifiedIndex> UnifiedIndex::with_usage(const std::shared_ptr<const UnifiedIndex>& previous,
                                                             const std::map<std::string, CommandUsage>& usage) {
  std::shared_ptr<UnifiedIndex> index(new UnifiedIndex());
  // Entries hold no usage, so both indexes can share the same object.
  index->entries_ = previous->entries_;
  index->usage_ = usage_by_id(usage, *index->entries_);
  const auto changed = changed_ids(previous->usage_, index->usage_);
  // With no usage changed, the search index itself is shared as well and nothing is copied.
  if (changed.empty()) {
    index->index_ = previous->index_;
  } else {
    // The copy shares the records; only the usage of the changed entries is written.
    auto patched = std::make_shared<quorvel_core::SearchIndex>(*previous->index_);
    for (std::int64_t id : changed) {
      auto it = index->usage_.find(id);
      // An id that no longer has usage is reset to an empty one; otherwise the copy would keep the
      // old values.
      patched->set_usage(id, it == index->usage_.end() ? CommandUsage{} : it->second);
    }
    index->index_ = std::move(patched);
  }
  index->recent_ = recent_of(index->usage_);
  index->reused_ = true;
  return index;
}

std::shared_ptr<const UnifiedIndex> UnifiedIndex::build(Sources sources,
                                                        const std::shared_ptr<const UnifiedIndex>& previous) {
  const Entries* before = previous ? previous->entries_.get() : nullptr;
  static const std::vector<quorvel_core::RecordPtr> no_records;
  const std::vector<quorvel_core::RecordPtr>& before_records = previous ? previous->index_->records() : no_records;
  Given given_list = given_commands(sources, before, before_records);
  std::vector<GivenCommand>& given = given_list.commands;
  // Must come before any record is moved out of the sources, because same_sources still compares
  // through those pointers.
  if (previous && before->same_sources(given, sources, before_records)) return with_usage(previous, sources.usage);

  std::shared_ptr<UnifiedIndex> index(new UnifiedIndex());
  auto entries = std::make_shared<Entries>();
  if (const char* home = std::getenv("HOME")) entries->home = home;
  const std::size_t others = sources.apps.size() + sources.system_items.size() + sources.shortcuts.size();
  entries->command_types.reserve(given.size());
  entries->others.reserve(others);
  entries->ids.reserve(given.size() + others);

  // Commands first: with their ids below the synthetic ones, the index stays in id order. Commands given
  // without a record, and the synthetic entries, are prepared below in one go.
  std::vector<quorvel_core::RecordPtr> records(given.size());
  records.reserve(given.size() + others);
  std::vector<Command> to_prepare;
  std::vector<std::size_t> prepared_at;
  std::vector<std::string> app_paths;
  app_paths.reserve(sources.apps.size());
  for (const catalog::AppEntry& entry : sources.apps)
    app_paths.emplace_back(without_trailing_slashes(text_of(entry.path)));
  entries->open_targets = open_targets(app_paths, given_list, sources, before);
  const std::vector<bool> covered = covered_apps(sources.apps, app_paths, entries->open_targets, given);
  for (std::size_t i = 0; i < given.size(); ++i) {
    entries->command_types.push_back(given[i].command_type);
    if (given[i].record) {
      // Moving the pointer leaves the record where it is, so the borrowed command pointer in
      // `given` remains valid.
      records[i] = std::move(*given[i].record);
    } else {
      to_prepare.push_back(*given[i].command);
      // Runs in step with to_prepare. If the second of three commands is a transfer form,
      // to_prepare[0] is that command and prepared_at[0] is 1.
      prepared_at.push_back(i);
    }
    if (given[i].binding) entries->bindings.emplace(i, *given[i].binding);
    entries->ids.push_back(given[i].id);
  }
  // The commands as given are not read past this point; freed now, they stay out of the peak of the build below.
  given_list = {};
  sources.commands = {};
  sources.command_records = {};
  // A synthetic entry is a function of its source and place: when the previous index had the same source at
  // the same place, its record is taken as it is.
  const auto earlier = [&](std::int64_t id, bool same_source) -> quorvel_core::RecordPtr {
    if (!previous || !same_source) return nullptr;
    // The previous index may lack the id although the source is unchanged, for example because the
    // entry was hidden or covered then. It is prepared anew in that case.
    const auto at = previous->entries_->position_of(id);
    return at ? previous->index_->records()[*at] : nullptr;
  };
  auto keep = [&](std::int64_t id, std::string key, KeptSource source, quorvel_core::RecordPtr reused,
                  const auto& make_command) {
    // The key map, the ids and `others` grow together here, which is what lets other_at subtract
    // the number of commands from a position.
    const std::size_t position = entries->ids.size();
    entries->by_key.emplace(key, position);
    entries->ids.push_back(id);
    entries->others.push_back(Kept{std::move(key), std::move(source)});
    if (reused) {
      // Entries waiting to be prepared leave null gaps. With 2 commands, a new application at
      // position 2 and a reused one at 3, the list grows to 4 and slot 2 is filled later.
      records.resize(position + 1);
      records[position] = std::move(reused);
    } else {
      prepared_at.push_back(position);
      to_prepare.push_back(make_command());
    }
  };
  const auto same_at = [](const auto& list, std::size_t i, const auto& value) {
    return i < list.size() && list[i] == value;
  };
  for (std::size_t i = 0; i < sources.apps.size(); ++i) {
    const catalog::AppEntry& entry = sources.apps[i];
    // A covered application is left out because its command already stands for it in the results.
    if (sources.hidden.contains(entry.key) || covered[i]) continue;
    // The id follows the place in the source list, not the number kept. If the application at 1 is
    // skipped, the one at 2 still gets kAppIds + 2, so its earlier record can be reused.
    const std::int64_t id = kAppIds + static_cast<std::int64_t>(i);
    keep(id, entry.key, entry, earlier(id, before && same_at(before->apps, i, entry)),
         [&] { return synthetic(id, entry.file_stem, entry.title, text_of(entry.path), entry.names); });
  }
  for (std::size_t i = 0; i < sources.system_items.size(); ++i) {
    const system_items::SystemItem& entry = sources.system_items[i];
    std::string key = std::string(kSystemPrefix) + entry.id;
    // Hidden entries are matched by the full prefixed key, the same one the item carries.
    if (sources.hidden.contains(key)) continue;
    const std::int64_t id = kSystemIds + static_cast<std::int64_t>(i);
    keep(id, std::move(key), entry, earlier(id, before && same_at(before->system_items, i, entry)),
         [&] { return synthetic(id, entry.title, entry.title, "quorvel-system:" + entry.id, entry.keywords); });
  }
  for (std::size_t i = 0; i < sources.shortcuts.size(); ++i) {
    const std::string& name = sources.shortcuts[i];
    std::string key = std::string(kShortcutPrefix) + name;
    if (sources.hidden.contains(key)) continue;
    const std::int64_t id = kShortcutIds + static_cast<std::int64_t>(i);
    // A shortcut has no further names, so its name alone provides the alias and the title.
    keep(id, std::move(key), name, earlier(id, before && same_at(before->shortcuts, i, name)),
         [&] { return synthetic(id, name, name, "quorvel-shortcut:" + name, {}); });
  }

  // Entries to be prepared after the last reused one have no slot yet.
  records.resize(entries->ids.size());
  std::vector<quorvel_core::RecordPtr> prepared =
      previous ? quorvel_core::SearchIndex::records_reusing(std::move(to_prepare), *previous->index_)
               : quorvel_core::make_records(std::move(to_prepare));
  // Each prepared record goes to the position noted when its command was queued, which fills the
  // null slots.
  for (std::size_t i = 0; i < prepared.size(); ++i) records[prepared_at[i]] = std::move(prepared[i]);
  entries->ids_ascending = std::is_sorted(entries->ids.begin(), entries->ids.end());
  // Binary search in position_of is valid only on sorted ids, so any other order gets a map
  // instead. Emplace keeps the first position of a repeated id.
  if (!entries->ids_ascending) {
    for (std::size_t i = 0; i < entries->ids.size(); ++i) entries->by_id.emplace(entries->ids[i], i);
  }
  // Needs ids, by_key and by_id to be complete, because the usage keys are looked up through them.
  index->usage_ = usage_by_id(sources.usage, *entries);
  index->recent_ = recent_of(index->usage_);
  index->index_ = std::make_shared<quorvel_core::SearchIndex>(quorvel_core::SearchIndex::from_records(
      std::move(records), index->usage_, previous ? previous->index_.get() : nullptr));
  index->index_->prepare();
  // Kept for comparison by the next build. They are moved last because the loops above read them
  // and `covered` follows their order.
  entries->apps = std::move(sources.apps);
  entries->system_items = std::move(sources.system_items);
  entries->shortcuts = std::move(sources.shortcuts);
  entries->hidden = std::move(sources.hidden);
  index->entries_ = std::move(entries);
  return index;
}

std::optional<std::size_t> UnifiedIndex::position_of_id(std::int64_t id) const { return entries_->position_of(id); }

std::optional<std::size_t> UnifiedIndex::position_of_key(std::string_view key) const {
  return entries_->position_of_key(key);
}

std::optional<KeptCommand> UnifiedIndex::command_at(std::size_t position) const {
  if (position >= entries_->command_types.size()) return std::nullopt;
  // The record pointer is borrowed from this index, so the result must not outlive it.
  return KeptCommand{index_->records()[position].get(), entries_->command_types[position]};
}

// Null means a command. The upper end is not checked, so the position must come from a lookup in
// this same index.
const Kept* UnifiedIndex::other_at(std::size_t position) const {
  if (position < entries_->command_types.size()) return nullptr;
  return &entries_->others[position - entries_->command_types.size()];
}

Item UnifiedIndex::item_at(std::size_t position) const {
  if (const auto command = command_at(position)) {
    return command_item(command->command(), command->command_type, entries_->home ? entries_->home->c_str() : nullptr);
  }
  // Not null here: command_at gave nothing, so the position lies past the commands.
  const Kept& kept = *other_at(position);
  if (const auto* app = std::get_if<catalog::AppEntry>(&kept.source)) return app_item(*app);
  if (const auto* system = std::get_if<system_items::SystemItem>(&kept.source)) return system_item_of(*system);
  return shortcut_item(std::get<std::string>(kept.source));
}

std::vector<Item> UnifiedIndex::recent(std::uint32_t limit) const {
  std::vector<Item> out;
  for (const auto& [id, last_ms] : recent_) {
    if (out.size() >= limit) break;
    // Usage without a launch time does not count as recent.
    if (last_ms == 0) continue;
    const auto at = position_of_id(id);
    if (!at) continue;
    // Disabled commands are passed over without using up a place in the limit.
    if (const auto command = command_at(*at); command && !command->command().enabled) continue;
    out.push_back(item_at(*at));
  }
  return out;
}

// The query must already be normalized, since it is compared as it is with the normalized aliases.
// Items that are not commands of this index give false.
bool UnifiedIndex::is_exact_command_alias(const Item& item, std::string_view normalized_query) const {
  const auto at = position_of_key(item.key);
  const auto command = at ? command_at(*at) : std::nullopt;
  if (!command) return false;
  for (const quorvel_core::AliasIndex alias : command->record->aliases()) {
    if (alias.normalized == normalized_query) return true;
  }
  return false;
}

std::vector<Item> UnifiedIndex::search(std::string_view query, std::uint32_t limit,
                                       const std::optional<std::string>& habit) const {
  const std::string_view trimmed = quorvel_core::trim_white_space(query);
  if (trimmed.empty()) return recent(limit);

  std::vector<Item> out;
  // Asks for at least kMaxSearchHits even when the limit is smaller, so that a habit ranked below
  // the limit can still be found and moved up. The list is cut at the end.
  const auto hits = index_->search(trimmed, std::max(limit, kMaxSearchHits));
  out.reserve(hits.size() + 1);
  for (const quorvel_core::SearchHit& hit : hits) {
    const auto at = position_of_id(hit.command.id);
    if (!at) continue;
    out.push_back(item_at(*at));
    out.back().score = hit.score;
  }

  if (habit) {
    auto found = std::find_if(out.begin(), out.end(), [&](const Item& item) { return item.key == *habit; });
    // A habit that was not found is not added, and one already in front stays there.
    if (found != out.end() && found != out.begin()) {
      Item promoted = std::move(*found);
      out.erase(found);
      // At least the former first item remains after the erase, so front() is valid.
      const bool first_is_exact = out.front().kind == ItemKind::command &&
                                  is_exact_command_alias(out.front(), quorvel_core::normalize(trimmed));
      // With A, B, C and habit C the result is C, A, B. When A is a command with an alias equal to
      // the query, it keeps first place and the result is A, C, B.
      out.insert(out.begin() + (first_is_exact ? 1 : 0), std::move(promoted));
    }
  }
  // The fallback item is added only when nothing matched, and before the cut, so a limit of 0
  // still returns an empty list.
  if (out.empty()) out.push_back(Item::create(trimmed));
  if (out.size() > limit) out.resize(limit);
  return out;
}

std::optional<Item> UnifiedIndex::item(std::string_view key) const {
  const auto at = position_of_key(key);
  if (!at) return std::nullopt;
  return item_at(*at);
}

std::optional<system_items::SystemItem> UnifiedIndex::system_item(std::string_view key) const {
  const auto at = position_of_key(key);
  // Commands give null here, and the variant check below turns away applications and shortcuts.
  // The caller gets a copy that does not depend on the index.
  const Kept* kept = at ? other_at(*at) : nullptr;
  if (!kept) return std::nullopt;
  const auto* entry = std::get_if<system_items::SystemItem>(&kept->source);
  if (!entry) return std::nullopt;
  return *entry;
}

}  // namespace quorvel_mac_core::search
