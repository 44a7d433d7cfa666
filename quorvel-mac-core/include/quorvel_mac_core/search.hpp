// The one index behind every launcher search: commands, applications, enabled system items and shortcuts in a
// single ranked list. Non-command entries enter the command search index as synthetic commands with ids of
// their own, so every entry is scored by the same tiers, usage bonus and tie-breaks. Immutable once built.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <quorvel_core/search_index.hpp>

#include "quorvel_mac_core/catalog.hpp"
#include "quorvel_mac_core/command_type.hpp"
#include "quorvel_mac_core/items.hpp"
#include "quorvel_mac_core/system_items.hpp"

namespace quorvel_mac_core::search {

// Synthetic ids: each source below its own multiple of 2^40, plus the entry's position in its input list.
inline constexpr std::int64_t kSourceStride = std::int64_t{1} << 40;
inline constexpr std::int64_t kAppIds = 1 * kSourceStride;
inline constexpr std::int64_t kSystemIds = 2 * kSourceStride;
inline constexpr std::int64_t kShortcutIds = 3 * kSourceStride;
inline constexpr std::size_t kMaxExtraAliases = 16;
// The command search index never returns more hits than this.
inline constexpr std::uint32_t kMaxSearchHits = 50;

inline constexpr std::string_view kCommandPrefix = "cmd:";
inline constexpr std::string_view kSystemPrefix = "sys:";
inline constexpr std::string_view kShortcutPrefix = "sc:";

struct Sources {
  std::vector<command_type::CommandDto> commands;  // empty when the command library cannot be opened
  std::vector<catalog::AppEntry> apps;
  std::vector<system_items::SystemItem> system_items;  // the enabled ones
  std::vector<std::string> shortcuts;
  // The library's own records, with the bindings by command id, in place of transfer forms: nothing is copied
  // or prepared again for them. Taken after `commands`.
  std::vector<quorvel_core::RecordPtr> command_records;
  std::map<std::int64_t, command_type::Binding> bindings;
  std::map<std::string, quorvel_core::CommandUsage> usage;  // by item key
  std::set<std::string> hidden;
};

// A command entry as a lookup answers it: the command lives in its record, held by the index's record list at the
// entry's place, so the entries keep only each command's type.
struct KeptCommand {
  const quorvel_core::CommandRecord* record = nullptr;
  command_type::CommandType command_type = command_type::CommandType::app;

  const quorvel_core::Command& command() const { return record->command; }
};

// What an entry other than a command stands for.
using KeptSource = std::variant<catalog::AppEntry, system_items::SystemItem, std::string>;

// Its item is made only when a search, a listing or a lookup returns it.
struct Kept {
  std::string key;
  KeptSource source;
};

// Aliases made from further names: each `alias_from_name`, none empty, none equal to an earlier one or to the
// primary alias after normalising, at most 16.
std::vector<std::string> extra_aliases_from(std::string_view primary, const std::vector<std::string>& names);

class UnifiedIndex {
 public:
  static std::shared_ptr<const UnifiedIndex> build(Sources sources);
  // The same index; when only the usage differs from `previous`, everything else is taken from it, and entries
  // it holds unchanged keep their prepared records.
  static std::shared_ptr<const UnifiedIndex> build(Sources sources,
                                                   const std::shared_ptr<const UnifiedIndex>& previous);
  // `previous` with other usage (by item key).
  static std::shared_ptr<const UnifiedIndex> with_usage(const std::shared_ptr<const UnifiedIndex>& previous,
                                                        const std::map<std::string, quorvel_core::CommandUsage>& usage);

  std::vector<items::Item> search(std::string_view query, std::uint32_t limit,
                                  const std::optional<std::string>& habit) const;
  std::vector<items::Item> recent(std::uint32_t limit) const;
  std::optional<items::Item> item(std::string_view key) const;
  std::optional<system_items::SystemItem> system_item(std::string_view key) const;
  bool is_exact_command_alias(const items::Item& item, std::string_view normalized_query) const;

  // True when the last build reused the entries of its previous index.
  bool reused_entries() const { return reused_; }

  struct Entries;

 private:
  UnifiedIndex() = default;
  // Entries are numbered as in the command search index: the commands first, then the other entries.
  std::optional<std::size_t> position_of_id(std::int64_t id) const;
  std::optional<std::size_t> position_of_key(std::string_view key) const;
  std::optional<KeptCommand> command_at(std::size_t position) const;
  const Kept* other_at(std::size_t position) const;
  items::Item item_at(std::size_t position) const;

  std::shared_ptr<const Entries> entries_;
  std::shared_ptr<const quorvel_core::SearchIndex> index_;
  quorvel_core::UsageMap usage_;                               // by identifier
  std::vector<std::pair<std::int64_t, std::int64_t>> recent_;  // (identifier, last launch ms)
  bool reused_ = false;
};

}  // namespace quorvel_mac_core::search
