/*
 * Builds the index's arena, fields, entries and character masks, either from all records or by
 * patching an earlier index. A full build fills the index's own part and then turns it into an
 * immutable shared part; a patch points at that part, copies the earlier index's own part and
 * appends what is new. Field numbers and text offsets run on from the shared part into the own
 * part, so copied entries stay valid unchanged. Lookup tiers already built for the earlier index
 * are carried over at the end of a patch.
 */
#include "prepared_index.hpp"

#include <algorithm>

#include "quorvel_core/utf8.hpp"
#include "search_rules.hpp"

namespace quorvel_core {
namespace {

using detail::PreparedIndex;

// Letters take bits 0 to 25 and digits 26 to 35, which leaves bits 36 to 63 for the rest.
constexpr unsigned shared_bits = 28;
constexpr unsigned first_shared_bit = 36;

}  // namespace

std::uint64_t char_bit(char32_t c) {
  if (c >= 'a' && c <= 'z') return std::uint64_t{1} << (c - 'a');
  if (c >= '0' && c <= '9') return std::uint64_t{1} << (26 + (c - '0'));
  // The multiplication wraps modulo 2^32, and its upper 16 bits, reduced to 0 to 27, choose the
  // shared bit. Two characters on one bit can only let a record through needlessly, never refuse
  // one wrongly.
  const std::uint32_t mixed = static_cast<std::uint32_t>(c) * 2654435761u;
  return std::uint64_t{1} << (first_shared_bit + (mixed >> 16) % shared_bits);
}

std::uint64_t char_mask(std::string_view text) {
  std::uint64_t mask = 0;
  utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) { mask |= char_bit(c); });
  return mask;
}

// The offset counts the shared bytes too, which is how view tells the parts apart: with 1000
// shared bytes, the first own text gets offset 1000. Offsets have 32 bits, so both parts together
// must stay below 4 GiB.
PreparedIndex::Text PreparedIndex::store(std::string_view text) {
  const Text t{static_cast<std::uint32_t>(base_bytes_ + own_arena_.size()), static_cast<std::uint32_t>(text.size())};
  own_arena_.append(text);
  return t;
}

PreparedIndex::Text PreparedIndex::store_compact(std::string_view normalized) {
  const auto start = own_arena_.size();
  utf8::for_each(normalized, [&](char32_t c, std::size_t pos, std::size_t length) {
    if (!is_separator(c)) own_arena_.append(normalized.substr(pos, length));
  });
  return Text{static_cast<std::uint32_t>(base_bytes_ + start), static_cast<std::uint32_t>(own_arena_.size() - start)};
}

std::uint64_t PreparedIndex::add_field(std::string_view normalized, std::string_view full, std::string_view initials) {
  Field f;
  f.normalized = store(normalized);
  f.chars = char_mask(normalized);
  f.separated = has_separator(normalized);
  f.compact = f.separated ? store_compact(normalized) : f.normalized;
  f.pinyin_differs = full != normalized || initials != normalized;
  if (f.pinyin_differs) {
    // A title's full pinyin is often its compact form ("open app" gives "openapp").
    const auto stored = [&](std::string_view text) {
      if (text == normalized) return f.normalized;
      // Without a separator the compact form is the normalised text, which was compared just
      // above.
      return f.separated && text == view(f.compact) ? f.compact : store(text);
    };
    f.pinyin_full = stored(full);
    f.pinyin_initials = initials == full ? f.pinyin_full : stored(initials);
    f.pinyin_chars = char_mask(full) | char_mask(initials);
  } else {
    f.pinyin_full = f.pinyin_initials = f.normalized;
    f.pinyin_chars = f.chars;
  }
  fields.own_.push_back(f);
  return f.chars | f.pinyin_chars;
}

void PreparedIndex::add_entry(const CommandRecord& record) {
  Entry e;
  // Taken before any field is added, so the aliases start here and the title lies at first_field +
  // alias_count.
  e.first_field = static_cast<std::uint32_t>(fields.size());
  const AliasList aliases = record.aliases();
  e.alias_count = static_cast<std::uint16_t>(aliases.size());
  for (const AliasIndex alias : aliases)
    e.chars |= add_field(alias.normalized, alias.pinyin_full, alias.pinyin_initials);
  e.chars |= add_field(record.normalized_title(), record.title_pinyin_full(), record.title_pinyin_initials());
  e.enabled = record.command.enabled;
  e.id = record.command.id;
  entries.push_back(e);
}

namespace {

// At most what add_entry stores of one record: texts equal to others are stored once, a compact form is shorter
// than its text.
struct EntrySize {
  std::size_t fields = 0;
  std::size_t bytes = 0;

  void add_field(std::string_view normalized, std::string_view full, std::string_view initials) {
    ++fields;
    bytes += normalized.size() + full.size() + initials.size() + (has_separator(normalized) ? normalized.size() : 0);
  }

  void add(const CommandRecord& record) {
    for (const AliasIndex alias : record.aliases())
      add_field(alias.normalized, alias.pinyin_full, alias.pinyin_initials);
    add_field(record.normalized_title(), record.title_pinyin_full(), record.title_pinyin_initials());
  }
};

}  // namespace

void PreparedIndex::build(const std::vector<RecordPtr>& records) {
  // Sizes are summed first so that the arena and the fields are each allocated once, not regrown
  // while records are added.
  EntrySize size;
  for (const RecordPtr& record : records) size.add(*record);
  own_arena_.reserve(size.bytes);
  fields.own_.reserve(size.fields);
  entries.reserve(records.size());
  for (const RecordPtr& record : records) add_entry(*record);
  share_built();
}

void PreparedIndex::share_built() {
  auto storage = std::make_shared<Storage>();
  storage->arena = std::move(own_arena_);
  storage->fields = std::move(fields.own_);
  // A moved-from string or vector has unspecified contents, and the own part must be empty for new
  // offsets to start at base_bytes_.
  own_arena_.clear();
  fields.own_.clear();
  base_ = std::move(storage);
  // Read only after the move, since moving a short string can change where its characters lie.
  base_arena_ = base_->arena.data();
  base_bytes_ = base_->arena.size();
  fields.base_ = base_->fields.data();
  fields.base_size_ = base_->fields.size();
}

// Needs a fresh index and both lists in id order. The limits are checked before anything is
// changed: with 16000 shared fields, 2024 own fields still pass and 2025 call for a full build.
bool PreparedIndex::patch(const PreparedIndex& previous, const std::vector<RecordPtr>& before,
                          const std::vector<RecordPtr>& records) {
  // Once more than half of the fields are left over from replaced entries, a fresh build is smaller and faster.
  if (previous.unused_fields * 2 > previous.fields.size()) return false;
  // Nor is what was added since the last full build allowed to grow into a second copy of the library.
  if (previous.fields.own_.size() > previous.fields.base_size_ / 16 + 1024) return false;
  // The own part is sized once for what is added.
  EntrySize added;
  std::size_t k = 0;
  // A record shared with `before` is recognised by its pointer alone; ids are read only around changes.
  for (const RecordPtr& record : records) {
    if (k < before.size() && before[k] == record) {
      ++k;
      continue;
    }
    while (k < before.size() && before[k]->command.id < record->command.id) ++k;
    // The same record can still turn up here, once records removed before it have been skipped.
    if (k < before.size() && before[k] == record) {
      ++k;
    } else {
      added.add(*record);
    }
  }
  base_ = previous.base_;
  base_arena_ = previous.base_arena_;
  base_bytes_ = previous.base_bytes_;
  fields.base_ = previous.fields.base_;
  fields.base_size_ = previous.fields.base_size_;
  own_arena_.reserve(previous.own_arena_.size() + added.bytes);
  // Copied whole, leftovers of replaced entries included, because closing the gaps would shift the
  // offsets and field numbers that copied entries use.
  own_arena_ = previous.own_arena_;
  fields.own_.reserve(previous.fields.own_.size() + added.fields);
  fields.own_ = previous.fields.own_;
  unused_fields = previous.unused_fields;
  entries.reserve(records.size());
  // Another thread may be building the previous tiers during a search, so they are read only once
  // this flag is seen set; the acquire pairs with the release store that follows their writing.
  const bool carry = previous.tiers_ready_.load(std::memory_order_acquire);
  std::vector<bool> dropped(carry ? previous.fields.size() : 0);
  const auto drop = [&](std::size_t j) {
    const Entry& e = previous.entries[j];
    // The one added is the title's field.
    unused_fields += e.alias_count + 1;
    if (carry) std::fill_n(dropped.begin() + e.first_field, e.alias_count + 1, true);
  };
  // With ids 1, 2, 3 before and 1, a new record for 2, and 4 now, entry 1 is copied, the old 2 is
  // dropped and the new one built, 3 is dropped on reaching 4, and 4 is built. Old records left
  // after the last new one are dropped below.
  std::size_t j = 0;
  for (const RecordPtr& record : records) {
    if (j < before.size() && before[j] == record) {
      entries.push_back(previous.entries[j++]);
      continue;
    }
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
    // Runs after the entries are complete, since owners and ranks follow their places. Fields from
    // the previous count on are the new ones.
    auto carried = std::make_unique<const Tiers>(
        carried_tiers(*previous.tiers_, dropped, static_cast<std::uint32_t>(previous.fields.size())));
    // Setting the tiers through the once flag uses it up, so a later call_once on it does not
    // build them again.
    std::call_once(tiers_once_, [&] { tiers_ = std::move(carried); });
    tiers_ready_.store(true, std::memory_order_release);
  }
  return true;
}

}  // namespace quorvel_core
