#pragma once
// The manager filter's compact copy of the texts its rules read: every entry's target, title and aliases (with
// their pinyin forms where these differ) lie one entry after another in one block, led by the masks of their
// characters. A scan of a large library then reads memory in order and skips most entries by their masks,
// instead of visiting every record where it lies on the heap. Kept to what the filter reads, so that it costs
// a small part of what the records do.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "built_once.hpp"
#include "quorvel_core/search_index.hpp"

namespace quorvel_core::detail {

class FilterTexts {
 public:
  explicit FilterTexts(const std::vector<RecordPtr>& records);
  // The texts of `records` made from `previous`, the texts of `before` (both in strictly increasing id order):
  // an entry of a record both share is copied as it lies, so that a change costs a copy, not a read of every
  // record.
  FilterTexts(const FilterTexts& previous, const std::vector<RecordPtr>& before, const std::vector<RecordPtr>& records);

  // The places, in record order, of the entries whose target contains the normalised query `q` or that one of
  // the matching rules holds for; every place for an empty query.
  std::vector<std::uint32_t> keep(std::string_view q) const;
  // The command id of the entry at each place, read here rather than from the records for the same reason.
  std::int64_t id_at(std::uint32_t place) const { return ids_[place]; }

 private:
  void add(const CommandRecord& record);
  // The bytes of one entry, from its size on.
  std::string_view entry_at(std::size_t offset) const;

  std::string bytes_;
  std::vector<std::int64_t> ids_;
};

// The filter texts of one record list.
struct FilterSlot : BuiltOnce<FilterTexts> {
  const FilterTexts& get(const std::vector<RecordPtr>& records) {
    return BuiltOnce::get([&] { return std::make_unique<const FilterTexts>(records); });
  }
};

}  // namespace quorvel_core::detail
