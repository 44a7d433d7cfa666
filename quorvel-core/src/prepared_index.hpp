#pragma once
// The keystroke path's compact copy of the index: every text the matching rules read lies in an arena, each
// alias and title is one small record, and each record carries a 64-bit mask of the characters in it. A query
// character missing from a record's mask proves that no rule needing that character can hold there, so most
// records are refused with one AND. Scores are exactly those of search_rules.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "built_once.hpp"
#include "quorvel_core/search_index.hpp"

namespace quorvel_core {

// One bit per ASCII letter and digit; every other character shares one of the remaining 28 bits.
std::uint64_t char_bit(char32_t c);
std::uint64_t char_mask(std::string_view text);

struct RankedMatch {
  std::size_t entry;
  std::int32_t score;
  std::int32_t bonus;
};

namespace detail {

// The first eight bytes of a text as one number, zeros past its end: where the numbers of two texts differ, they
// order as the texts do, and a text beginning with another has the same leading bytes.
std::uint64_t head_of(std::string_view text);
// The same of the first four bytes.
inline std::uint32_t short_head_of(std::string_view text) { return static_cast<std::uint32_t>(head_of(text) >> 32); }

struct PreparedIndex {
  struct Text {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
  };
  // An alias or a title.
  struct Field {
    Text normalized;
    Text compact;  // normalized without separators; the same text when it has none
    Text pinyin_full;
    Text pinyin_initials;
    std::uint64_t chars = 0;         // char_mask of normalized
    std::uint64_t pinyin_chars = 0;  // char_mask of both pinyin forms
    bool separated = false;          // normalized has a separator
    bool pinyin_differs = false;     // a pinyin form differs from normalized
  };
  // 24 bytes: a command has at most 17 aliases, and every generation of the index holds one entry per command.
  struct Entry {
    std::uint32_t first_field = 0;  // the aliases, then the title
    std::uint16_t alias_count = 0;
    bool enabled = false;
    std::uint64_t chars = 0;  // union of every field's masks
    std::int64_t id = 0;
  };

  // The top tiers of a search (exact, separator-insensitive equal and prefix aliases) looked up by binary
  // search instead of a scan.
  struct Tiers {
    std::vector<std::uint32_t> by_alias;    // alias fields by normalized text
    std::vector<std::uint32_t> by_compact;  // alias fields with a separator, by compact text
    std::vector<std::uint32_t> owner;       // entry of each field
    // Primary alias fields in the order the ranking breaks ties in: text, then id, then field.
    std::vector<std::uint32_t> by_primary;
    std::vector<std::uint32_t> primary_rank;  // of each entry, its place in by_primary
    // Parallel to by_alias, so that a prefix range is read in one sweep: the owner's primary rank, or
    // `disabled_rank` for an owner that is disabled.
    std::vector<std::uint32_t> alias_rank;
    static constexpr std::uint32_t disabled_rank = UINT32_MAX;
    // Of each entry, the unions of its fields' masks of the normalised texts and of the pinyin forms (0 for a
    // disabled entry), so that the scan bounds an entry's score before reading the entry.
    std::vector<std::uint64_t> scan_chars;
    std::vector<std::uint64_t> scan_pinyin_chars;
    // Of each field, the first four bytes of its compact text (zeros past its end), so that a prefix rule is
    // refused without reading the text.
    std::vector<std::uint32_t> compact_heads;
  };

  // The texts and fields of a full build. Every index patched from it shares them and holds only what was
  // added since, so that two generations alive at once do not hold the library's texts twice.
  struct Storage {
    std::string arena;
    std::vector<Field> fields;
  };
  // The shared fields, then the index's own; the fields of one entry lie in one part, one after the other.
  class Fields {
   public:
    const Field& operator[](std::size_t i) const { return i < base_size_ ? base_[i] : own_[i - base_size_]; }
    std::size_t size() const { return base_size_ + own_.size(); }

   private:
    friend struct PreparedIndex;
    const Field* base_ = nullptr;
    std::size_t base_size_ = 0;
    std::vector<Field> own_;
  };

  Fields fields;
  std::vector<Entry> entries;
  std::size_t unused_fields = 0;  // fields (and their texts) of entries replaced since the last full build

  PreparedIndex() = default;
  PreparedIndex(const PreparedIndex&) = delete;
  PreparedIndex& operator=(const PreparedIndex&) = delete;

  void build(const std::vector<RecordPtr>& records);
  // The index of `records` made from `previous`, the index of `before` (both in id order): entries of the same
  // record are copied, the others built and appended. False, with nothing built, when a full build is due.
  bool patch(const PreparedIndex& previous, const std::vector<RecordPtr>& before,
             const std::vector<RecordPtr>& records);

  // The best `limit` (1 to 50) enabled matches of the normalised query `q`, in ranking order; `usage` is
  // parallel to the entries.
  std::vector<RankedMatch> top(std::string_view q, std::size_t limit, std::int64_t now_ms,
                               const std::vector<CommandUsage>& usage) const;

  // Built on the first search that needs them, or carried over from the index this one was patched from.
  const Tiers& tiers() const;

  Text store(std::string_view text);
  // The normalised text without its separators.
  Text store_compact(std::string_view normalized);
  std::uint64_t add_field(std::string_view normalized, std::string_view full, std::string_view initials);
  void add_entry(const CommandRecord& record);

  std::string_view view(Text text) const {
    const char* at =
        text.offset < base_bytes_ ? base_arena_ + text.offset : own_arena_.data() + (text.offset - base_bytes_);
    return {at, text.length};
  }

 private:
  // Makes what was built so far the shared part.
  void share_built();

  std::shared_ptr<const Storage> base_;
  const char* base_arena_ = nullptr;
  std::size_t base_bytes_ = 0;
  std::string own_arena_;

  Tiers built_tiers() const;
  // The tiers of `previous` without the fields in `dropped`, with the alias fields from `first_new` on added.
  Tiers carried_tiers(const Tiers& previous, const std::vector<bool>& dropped, std::uint32_t first_new) const;
  // The owners and ranks, which follow the entries' places, for tiers whose arrays are complete.
  void place(Tiers& tiers) const;

  mutable std::once_flag tiers_once_;
  mutable std::unique_ptr<const Tiers> tiers_;
  mutable std::atomic<bool> tiers_ready_{false};  // tiers_ is set and final
};

// The prepared index of one record list.
struct PreparedSlot : BuiltOnce<PreparedIndex> {
  const PreparedIndex& get(const std::vector<RecordPtr>& records) {
    return BuiltOnce::get([&] {
      auto made = std::make_unique<PreparedIndex>();
      made->build(records);
      return made;
    });
  }
};

}  // namespace detail

}  // namespace quorvel_core
