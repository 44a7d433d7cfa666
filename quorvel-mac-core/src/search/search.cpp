#include "quorvel_mac_core/search.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <unordered_set>

#include <quorvel_core/alias.hpp>
#include <quorvel_core/normalize.hpp>
#include <quorvel_mac_sys/text.hpp>

#include "search_texts.hpp"

namespace quorvel_mac_core::search {

namespace {

// A command as the sources give it: from a transfer form (no record yet) or with the library's record.
struct GivenCommand {
  const quorvel_core::Command* command;
  quorvel_core::RecordPtr record;
  std::optional<command_type::Binding> binding;
  command_type::CommandType command_type;
};

// "cmd:" and the decimal id as written by std::to_string, and nothing else.
std::optional<std::int64_t> canonical_command_id(std::string_view key) {
  if (!key.starts_with(kCommandPrefix)) return std::nullopt;
  const std::string_view digits = key.substr(kCommandPrefix.size());
  std::int64_t id = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (ec != std::errc() || end != digits.data() + digits.size() || std::to_string(id) != digits) return std::nullopt;
  return id;
}

}  // namespace

// Everything of an index but the usage; shared by an index and the indexes rebuilt after launches.
struct UnifiedIndex::Entries {
  // The sources as given, to tell a usage-only change from any other; the commands are those of the first
  // `command_count` kept entries.
  std::size_t command_count = 0;
  std::vector<catalog::AppEntry> apps;
  std::vector<system_items::SystemItem> system_items;
  std::vector<std::string> shortcuts;
  std::set<std::string> hidden;
  std::optional<std::string> home;  // HOME at build time, for icons

  std::vector<Kept> kept;            // the commands first, then applications, system items and shortcuts
  std::vector<std::int64_t> ids;     // identifier of each kept entry
  bool ids_ascending = true;         // then `by_id` stays empty and `ids` is searched
  std::unordered_map<std::int64_t, std::size_t> by_id;   // identifier -> first position in `kept`
  std::unordered_map<std::string, std::int64_t> by_key;  // item key -> identifier, for all but commands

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

  std::optional<std::int64_t> id_of_key(std::string_view key) const {
    if (auto id = canonical_command_id(key)) {
      auto at = position_of(*id);
      if (!at || *at >= command_count) return std::nullopt;
      return id;
    }
    auto it = by_key.find(std::string(key));
    if (it == by_key.end()) return std::nullopt;
    return it->second;
  }

  bool same_sources(const std::vector<GivenCommand>& commands, const Sources& s) const {
    if (commands.size() != command_count) return false;
    for (std::size_t i = 0; i < command_count; ++i) {
      const auto& kept_command = std::get<KeptCommand>(kept[i].source);
      const GivenCommand& given = commands[i];
      if (kept_command.command_type != given.command_type || kept_command.binding != given.binding) return false;
      if (kept_command.record != given.record && !(kept_command.command() == *given.command)) return false;
    }
    return apps == s.apps && system_items == s.system_items && shortcuts == s.shortcuts && hidden == s.hidden;
  }
};

namespace {

using command_type::CommandDto;
using command_type::CommandType;
using items::Item;
using items::ItemKind;
using quorvel_core::Command;
using quorvel_core::CommandUsage;

std::string text_of(const std::filesystem::path& path) { return quorvel_mac_sys::lossy_utf8(path.native()); }

std::string_view without_trailing_slashes(std::string_view text) {
  while (text.ends_with('/')) text.remove_suffix(1);
  return text;
}

bool has_text(std::string_view text) { return !quorvel_core::trim_white_space(text).empty(); }

// A leading "~" (alone or before "/") written as the home folder, for icons.
std::string with_home(std::string_view target, const char* home) {
  if (!home || !target.starts_with('~') || (target.size() > 1 && target[1] != '/')) return std::string(target);
  return std::string(home) + std::string(target.substr(1));
}

Item command_item(const KeptCommand& kept, const char* home) {
  const Command& command = kept.command();
  const CommandType type = kept.command_type;
  const std::string_view target = quorvel_core::trim_white_space(command.target);
  Item item;
  item.key = std::string(kCommandPrefix) + std::to_string(command.id);
  item.kind = ItemKind::command;
  item.title = has_text(command.title) ? command.title : command.alias;
  std::string detail;
  if (type == CommandType::terminal || type == CommandType::shortcut) {
    if (command.args.size() >= 2) detail = command.args[1];
  } else {
    detail = std::string(target);
  }
  item.subtitle = std::string(command_type::command_type_label(type)) + std::string(texts::kSubtitleSeparator) + detail;
  item.alias = command.alias;
  if (type == CommandType::app || type == CommandType::path) item.icon_path = with_home(target, home);
  item.command_type = std::string(command_type::command_type_name(type));
  switch (type) {
    case CommandType::web_search:
    case CommandType::program:
    case CommandType::shortcut: item.accepts_args = true; break;
    case CommandType::app: item.accepts_args = !command.args.empty(); break;
    // A terminal plan runs only the stored script: typed arguments would be dropped silently.
    default: item.accepts_args = false; break;
  }
  return item;
}

Item app_item(const catalog::AppEntry& entry) {
  Item item;
  item.key = entry.key;
  item.kind = ItemKind::app;
  item.title = entry.title;
  item.subtitle = text_of(entry.path);
  item.icon_path = item.subtitle;
  return item;
}

Item system_item_of(const system_items::SystemItem& entry) {
  Item item;
  item.key = std::string(kSystemPrefix) + entry.id;
  item.kind = ItemKind::system;
  item.title = entry.title;
  item.subtitle = entry.subtitle ? *entry.subtitle : std::string(texts::kSystemSubtitle);
  item.dangerous = entry.dangerous;
  return item;
}

Item shortcut_item(const std::string& name) {
  Item item;
  item.key = std::string(kShortcutPrefix) + name;
  item.kind = ItemKind::shortcut;
  item.title = name;
  item.subtitle = std::string(texts::kShortcutSubtitle);
  item.accepts_args = true;
  return item;
}

Command synthetic(std::int64_t id, std::string_view alias_source, std::string_view title, std::string_view target,
                  const std::vector<std::string>& names) {
  Command command = Command::create(quorvel_core::alias_from_name(alias_source), title, target);
  command.id = id;
  command.extra_aliases = extra_aliases_from(command.alias, names);
  return command;
}

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// Applications a command stands for: opened by path, or bound to it as "app". The applications' paths and
// identifiers are gathered, and each command is looked up in them.
std::vector<bool> covered_apps(const std::vector<catalog::AppEntry>& apps, const std::vector<GivenCommand>& commands) {
  TextSet paths;
  TextSet bundle_ids;
  for (const GivenCommand& kept : commands) {
    if (kept.binding && kept.binding->role == command_type::BindingRole::app) bundle_ids.insert(kept.binding->value);
  }
  std::vector<std::string> app_paths;
  app_paths.reserve(apps.size());
  for (const catalog::AppEntry& entry : apps) app_paths.emplace_back(without_trailing_slashes(text_of(entry.path)));
  TextSet wanted(app_paths.begin(), app_paths.end());
  for (const GivenCommand& kept : commands) {
    if (kept.command->kind != quorvel_core::ActionKind::open) continue;
    const std::string_view target = without_trailing_slashes(kept.command->target);
    if (auto it = wanted.find(target); it != wanted.end()) paths.insert(*it);
  }
  std::vector<bool> out(apps.size());
  for (std::size_t i = 0; i < apps.size(); ++i) {
    out[i] = paths.contains(app_paths[i]) || (!apps[i].bundle_id.empty() && bundle_ids.contains(apps[i].bundle_id));
  }
  return out;
}

quorvel_core::UsageMap usage_by_id(const std::map<std::string, CommandUsage>& usage, const UnifiedIndex::Entries& entries) {
  quorvel_core::UsageMap out;
  for (const auto& [key, value] : usage) {
    if (auto id = entries.id_of_key(key)) out[*id] = value;
  }
  return out;
}

std::vector<GivenCommand> given_commands(Sources& sources) {
  std::vector<GivenCommand> out;
  out.reserve(sources.commands.size() + sources.command_records.size());
  for (const CommandDto& dto : sources.commands) out.push_back({&dto.command, nullptr, dto.binding, dto.command_type});
  for (const quorvel_core::RecordPtr& record : sources.command_records) {
    std::optional<command_type::Binding> binding;
    if (auto it = sources.bindings.find(record->command.id); it != sources.bindings.end()) binding = it->second;
    const CommandType type = command_type::derive_type(record->command, binding);
    out.push_back({&record->command, record, std::move(binding), type});
  }
  return out;
}

std::vector<std::pair<std::int64_t, std::int64_t>> recent_of(const quorvel_core::UsageMap& usage) {
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  out.reserve(usage.size());
  for (const auto& [id, value] : usage) out.emplace_back(id, value.last_launch_ms);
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
  std::unordered_set<std::string> seen{quorvel_core::normalize(primary)};
  std::vector<std::string> out;
  for (const std::string& name : names) {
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
  index->entries_ = previous->entries_;
  index->usage_ = usage_by_id(usage, *index->entries_);
  const auto changed = changed_ids(previous->usage_, index->usage_);
  if (changed.empty()) {
    index->index_ = previous->index_;
  } else {
    // The copy shares the records; only the usage of the changed entries is written.
    auto patched = std::make_shared<quorvel_core::SearchIndex>(*previous->index_);
    for (std::int64_t id : changed) {
      auto it = index->usage_.find(id);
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
  std::vector<GivenCommand> commands = given_commands(sources);
  if (previous && previous->entries_->same_sources(commands, sources)) return with_usage(previous, sources.usage);

  std::shared_ptr<UnifiedIndex> index(new UnifiedIndex());
  auto entries = std::make_shared<Entries>();
  if (const char* home = std::getenv("HOME")) entries->home = home;
  const std::size_t most = commands.size() + sources.apps.size() + sources.system_items.size() + sources.shortcuts.size();
  entries->kept.reserve(most);
  entries->ids.reserve(most);
  auto keep = [&](std::int64_t id, std::string key, KeptSource source) {
    entries->ids.push_back(id);
    entries->kept.push_back(Kept{std::move(key), std::move(source)});
  };

  // Commands first: with their ids below the synthetic ones, the index stays in id order. Commands given
  // without a record, and the synthetic entries, are prepared below in one go.
  std::vector<quorvel_core::RecordPtr> records(commands.size());
  std::vector<Command> to_prepare;
  std::vector<std::size_t> prepared_at;
  const std::vector<bool> covered = covered_apps(sources.apps, commands);
  for (std::size_t i = 0; i < commands.size(); ++i) {
    GivenCommand& given = commands[i];
    const std::int64_t id = given.command->id;
    if (given.record) {
      records[i] = given.record;
    } else {
      to_prepare.push_back(*given.command);
      prepared_at.push_back(i);
    }
    keep(id, std::string(kCommandPrefix) + std::to_string(id),
         KeptCommand{std::move(given.record), std::move(given.binding), given.command_type});
  }
  entries->command_count = commands.size();
  auto keep_synthetic = [&](Command command, std::string key, KeptSource source) {
    entries->by_key.emplace(key, command.id);
    prepared_at.push_back(entries->kept.size());
    keep(command.id, std::move(key), std::move(source));
    to_prepare.push_back(std::move(command));
  };
  for (std::size_t i = 0; i < sources.apps.size(); ++i) {
    const catalog::AppEntry& entry = sources.apps[i];
    if (sources.hidden.contains(entry.key) || covered[i]) continue;
    const std::int64_t id = kAppIds + static_cast<std::int64_t>(i);
    keep_synthetic(synthetic(id, entry.file_stem, entry.title, text_of(entry.path), entry.names), entry.key, entry);
  }
  for (std::size_t i = 0; i < sources.system_items.size(); ++i) {
    const system_items::SystemItem& entry = sources.system_items[i];
    std::string key = std::string(kSystemPrefix) + entry.id;
    if (sources.hidden.contains(key)) continue;
    const std::int64_t id = kSystemIds + static_cast<std::int64_t>(i);
    keep_synthetic(synthetic(id, entry.title, entry.title, "quorvel-system:" + entry.id, entry.keywords),
                   std::move(key), entry);
  }
  for (std::size_t i = 0; i < sources.shortcuts.size(); ++i) {
    const std::string& name = sources.shortcuts[i];
    std::string key = std::string(kShortcutPrefix) + name;
    if (sources.hidden.contains(key)) continue;
    const std::int64_t id = kShortcutIds + static_cast<std::int64_t>(i);
    keep_synthetic(synthetic(id, name, name, "quorvel-shortcut:" + name, {}), std::move(key), name);
  }

  records.resize(entries->kept.size());
  std::vector<quorvel_core::RecordPtr> prepared =
      previous ? quorvel_core::SearchIndex::records_reusing(std::move(to_prepare), *previous->index_)
               : quorvel_core::make_records(std::move(to_prepare));
  for (std::size_t i = 0; i < prepared.size(); ++i) records[prepared_at[i]] = std::move(prepared[i]);
  for (std::size_t i = 0; i < entries->command_count; ++i) {
    auto& kept_command = std::get<KeptCommand>(entries->kept[i].source);
    if (!kept_command.record) kept_command.record = records[i];
  }
  entries->ids_ascending = std::is_sorted(entries->ids.begin(), entries->ids.end());
  if (!entries->ids_ascending) {
    for (std::size_t i = 0; i < entries->ids.size(); ++i) entries->by_id.emplace(entries->ids[i], i);
  }
  index->usage_ = usage_by_id(sources.usage, *entries);
  index->recent_ = recent_of(index->usage_);
  index->index_ = std::make_shared<quorvel_core::SearchIndex>(quorvel_core::SearchIndex::from_records(
      std::move(records), index->usage_, previous ? previous->index_.get() : nullptr));
  entries->apps = std::move(sources.apps);
  entries->system_items = std::move(sources.system_items);
  entries->shortcuts = std::move(sources.shortcuts);
  entries->hidden = std::move(sources.hidden);
  index->entries_ = std::move(entries);
  return index;
}

Item UnifiedIndex::item_of(const Kept& kept) const {
  if (const auto* command = std::get_if<KeptCommand>(&kept.source)) {
    return command_item(*command, entries_->home ? entries_->home->c_str() : nullptr);
  }
  if (const auto* app = std::get_if<catalog::AppEntry>(&kept.source)) return app_item(*app);
  if (const auto* system = std::get_if<system_items::SystemItem>(&kept.source)) return system_item_of(*system);
  return shortcut_item(std::get<std::string>(kept.source));
}

const Kept* UnifiedIndex::kept_of_id(std::int64_t id) const {
  auto at = entries_->position_of(id);
  return at ? &entries_->kept[*at] : nullptr;
}

const Kept* UnifiedIndex::kept_of_key(std::string_view key) const {
  auto id = entries_->id_of_key(key);
  return id ? kept_of_id(*id) : nullptr;
}

std::vector<Item> UnifiedIndex::recent(std::uint32_t limit) const {
  std::vector<Item> out;
  for (const auto& [id, last_ms] : recent_) {
    if (out.size() >= limit) break;
    if (last_ms == 0) continue;
    const Kept* kept = kept_of_id(id);
    if (!kept) continue;
    if (const auto* command = std::get_if<KeptCommand>(&kept->source); command && !command->command().enabled) continue;
    out.push_back(item_of(*kept));
  }
  return out;
}

bool UnifiedIndex::is_exact_command_alias(const Item& item, std::string_view normalized_query) const {
  const Kept* kept = kept_of_key(item.key);
  if (!kept) return false;
  const auto* command = std::get_if<KeptCommand>(&kept->source);
  if (!command) return false;
  for (const quorvel_core::AliasIndex& alias : command->record->aliases) {
    if (alias.normalized == normalized_query) return true;
  }
  return false;
}

std::vector<Item> UnifiedIndex::search(std::string_view query, std::uint32_t limit,
                                       const std::optional<std::string>& habit) const {
  const std::string_view trimmed = quorvel_core::trim_white_space(query);
  if (trimmed.empty()) return recent(limit);

  std::vector<Item> out;
  const auto hits = index_->search(trimmed, std::max(limit, kMaxSearchHits));
  out.reserve(hits.size() + 1);
  for (const quorvel_core::SearchHit& hit : hits) {
    const Kept* kept = kept_of_id(hit.command.id);
    if (!kept) continue;
    out.push_back(item_of(*kept));
    out.back().score = hit.score;
  }

  if (habit) {
    auto found = std::find_if(out.begin(), out.end(), [&](const Item& item) { return item.key == *habit; });
    if (found != out.end() && found != out.begin()) {
      Item promoted = std::move(*found);
      out.erase(found);
      const bool first_is_exact =
          out.front().kind == ItemKind::command && is_exact_command_alias(out.front(), quorvel_core::normalize(trimmed));
      out.insert(out.begin() + (first_is_exact ? 1 : 0), std::move(promoted));
    }
  }
  if (out.empty()) out.push_back(Item::create(trimmed));
  if (out.size() > limit) out.resize(limit);
  return out;
}

std::optional<Item> UnifiedIndex::item(std::string_view key) const {
  const Kept* kept = kept_of_key(key);
  if (!kept) return std::nullopt;
  return item_of(*kept);
}

std::optional<system_items::SystemItem> UnifiedIndex::system_item(std::string_view key) const {
  const Kept* kept = kept_of_key(key);
  if (!kept) return std::nullopt;
  const auto* entry = std::get_if<system_items::SystemItem>(&kept->source);
  if (!entry) return std::nullopt;
  return *entry;
}

}  // namespace quorvel_mac_core::search
