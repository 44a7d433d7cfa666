#include "prepared_index.hpp"

#include <algorithm>

#include "search_rules.hpp"
#include "quorvel_core/utf8.hpp"

namespace quorvel_core {
namespace {

using detail::PreparedIndex;

constexpr unsigned shared_bits = 28;
constexpr unsigned first_shared_bit = 36;

}  // namespace

std::uint64_t char_bit(char32_t c) {
  if (c >= 'a' && c <= 'z') return std::uint64_t{1} << (c - 'a');
  if (c >= '0' && c <= '9') return std::uint64_t{1} << (26 + (c - '0'));
  const std::uint32_t mixed = static_cast<std::uint32_t>(c) * 2654435761u;
  return std::uint64_t{1} << (first_shared_bit + (mixed >> 16) % shared_bits);
}

std::uint64_t char_mask(std::string_view text) {
  std::uint64_t mask = 0;
  utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) { mask |= char_bit(c); });
  return mask;
}

PreparedIndex::Text PreparedIndex::store(std::string_view text) {
  const Text t{static_cast<std::uint32_t>(arena.size()), static_cast<std::uint32_t>(text.size())};
  arena.append(text);
  return t;
}

std::uint64_t PreparedIndex::add_field(std::string_view normalized, std::string_view full, std::string_view initials,
                                       const FieldForms& forms) {
  Field f;
  f.normalized = store(normalized);
  f.chars = forms.chars;
  f.separated = forms.separated;
  f.compact = f.separated ? store(forms.compact) : f.normalized;
  f.pinyin_differs = full != normalized || initials != normalized;
  if (f.pinyin_differs) {
    f.pinyin_full = full == normalized ? f.normalized : store(full);
    f.pinyin_initials = initials == full ? f.pinyin_full : store(initials);
    f.pinyin_chars = forms.pinyin_chars;
  } else {
    f.pinyin_full = f.pinyin_initials = f.normalized;
    f.pinyin_chars = f.chars;
  }
  fields.push_back(f);
  return f.chars | f.pinyin_chars;
}

void PreparedIndex::add_entry(const CommandRecord& record) {
  Entry e;
  e.first_field = static_cast<std::uint32_t>(fields.size());
  e.alias_count = static_cast<std::uint32_t>(record.aliases.size());
  for (std::size_t i = 0; i < record.aliases.size(); ++i) {
    const AliasIndex& alias = record.aliases[i];
    e.chars |= add_field(alias.normalized, alias.pinyin_full, alias.pinyin_initials, record.forms[i]);
  }
  e.chars |= add_field(record.normalized_title, record.title_pinyin_full, record.title_pinyin_initials,
                       record.forms.back());
  e.enabled = record.command.enabled;
  e.id = record.command.id;
  entries.push_back(e);
}

void PreparedIndex::build(const std::vector<RecordPtr>& records) {
  std::size_t bytes = 0;
  std::size_t field_count = 0;
  for (const RecordPtr& record : records) {
    field_count += record->forms.size();
    bytes += record->normalized_title.size() + record->title_pinyin_full.size() + record->title_pinyin_initials.size();
    for (const AliasIndex& alias : record->aliases) {
      bytes += alias.normalized.size() + alias.pinyin_full.size() + alias.pinyin_initials.size();
    }
    for (const FieldForms& forms : record->forms) bytes += forms.compact.size();
  }
  arena.reserve(bytes);
  fields.reserve(field_count);
  entries.reserve(records.size());
  for (const RecordPtr& record : records) add_entry(*record);
}

bool PreparedIndex::patch(const PreparedIndex& previous, const std::vector<RecordPtr>& before,
                          const std::vector<RecordPtr>& records) {
  // Once more than half of the fields are left over from replaced entries, a fresh build is smaller and faster.
  if (previous.unused_fields * 2 > previous.fields.size()) return false;
  arena = previous.arena;
  fields = previous.fields;
  unused_fields = previous.unused_fields;
  entries.reserve(records.size());
  const bool carry = previous.tiers_ready_.load(std::memory_order_acquire);
  std::vector<bool> dropped(carry ? previous.fields.size() : 0);
  const auto drop = [&](std::size_t j) {
    const Entry& e = previous.entries[j];
    unused_fields += e.alias_count + 1;
    if (carry) std::fill_n(dropped.begin() + e.first_field, e.alias_count + 1, true);
  };
  std::size_t j = 0;
  for (const RecordPtr& record : records) {
    const std::int64_t id = record->command.id;
    while (j < before.size() && before[j]->command.id < id) drop(j++);
    if (j < before.size() && before[j] == record) {
      entries.push_back(previous.entries[j++]);
      continue;
    }
    if (j < before.size() && before[j]->command.id == id) drop(j++);
    add_entry(*record);
  }
  while (j < before.size()) drop(j++);
  if (carry) {
    auto carried = std::make_unique<const Tiers>(
        carried_tiers(*previous.tiers_, dropped, static_cast<std::uint32_t>(previous.fields.size())));
    std::call_once(tiers_once_, [&] { tiers_ = std::move(carried); });
    tiers_ready_.store(true, std::memory_order_release);
  }
  return true;
}

}  // namespace quorvel_core
