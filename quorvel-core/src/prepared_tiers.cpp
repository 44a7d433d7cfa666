// The sorted arrays behind the top tiers of a search. A full build sorts every alias once; an index patched
// from another filters the previous arrays and merges in the few aliases that are new, so a save does not
// sort the library again.

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "prepared_index.hpp"

namespace quorvel_core::detail {

std::uint64_t head_of(std::string_view text) {
  std::uint64_t head = 0;
  for (std::size_t k = 0; k < 8; ++k) head = head << 8 | (k < text.size() ? static_cast<unsigned char>(text[k]) : 0u);
  return head;
}

const PreparedIndex::Tiers& PreparedIndex::tiers() const {
  std::call_once(tiers_once_, [&] {
    tiers_ = std::make_unique<const Tiers>(built_tiers());
    tiers_ready_.store(true, std::memory_order_release);
  });
  return *tiers_;
}

void PreparedIndex::place(Tiers& tiers) const {
  tiers.owner.assign(fields.size(), 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    std::fill_n(tiers.owner.begin() + e.first_field, e.alias_count + 1, static_cast<std::uint32_t>(i));
  }
  tiers.primary_rank.assign(entries.size(), 0);
  for (std::size_t r = 0; r < tiers.by_primary.size(); ++r) {
    tiers.primary_rank[tiers.owner[tiers.by_primary[r]]] = static_cast<std::uint32_t>(r);
  }
  tiers.scan_chars.assign(entries.size(), 0);
  tiers.scan_pinyin_chars.assign(entries.size(), 0);
  std::vector<std::uint32_t> rank_if_enabled(entries.size(), Tiers::disabled_rank);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (!e.enabled) continue;
    rank_if_enabled[i] = tiers.primary_rank[i];
    for (std::uint32_t f = e.first_field; f <= e.first_field + e.alias_count; ++f) {
      tiers.scan_chars[i] |= fields[f].chars;
      tiers.scan_pinyin_chars[i] |= fields[f].pinyin_chars;
    }
  }
  tiers.alias_rank.resize(tiers.by_alias.size());
  for (std::size_t i = 0; i < tiers.by_alias.size(); ++i)
    tiers.alias_rank[i] = rank_if_enabled[tiers.owner[tiers.by_alias[i]]];
}

namespace {

struct ByText {
  const PreparedIndex& index;
  PreparedIndex::Text PreparedIndex::Field::*text;
  bool operator()(std::uint32_t a, std::uint32_t b) const {
    const std::string_view x = index.view(index.fields[a].*text);
    const std::string_view y = index.view(index.fields[b].*text);
    return x != y ? x < y : a < b;
  }
};

// Primary aliases as the ranking orders them among equal scores and bonuses. Ids are unique when an index is
// patched; in a full build the field order is the entry order, the order a scan would keep.
struct ByPrimary {
  const PreparedIndex& index;
  const std::vector<std::int64_t>& id_of_field;
  bool operator()(std::uint32_t a, std::uint32_t b) const {
    const std::string_view x = index.view(index.fields[a].normalized);
    const std::string_view y = index.view(index.fields[b].normalized);
    if (x != y) return x < y;
    if (id_of_field[a] != id_of_field[b]) return id_of_field[a] < id_of_field[b];
    return a < b;
  }
};

// Sorts fields by `order`, which orders them by `text` first: the heads of the texts decide most comparisons
// without reading the texts.
template <typename Order>
void sort_by(std::vector<std::uint32_t>& sorted, const PreparedIndex& index,
             PreparedIndex::Text PreparedIndex::Field::*text, Order order) {
  struct Keyed {
    std::uint64_t head;
    std::uint32_t field;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(sorted.size());
  for (const std::uint32_t f : sorted) keyed.push_back({head_of(index.view(index.fields[f].*text)), f});
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    return a.head != b.head ? a.head < b.head : order(a.field, b.field);
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) sorted[i] = keyed[i].field;
}

std::vector<std::int64_t> ids_of_primaries(const PreparedIndex& index) {
  std::vector<std::int64_t> out(index.fields.size());
  for (const PreparedIndex::Entry& e : index.entries) out[e.first_field] = e.id;
  return out;
}

}  // namespace

PreparedIndex::Tiers PreparedIndex::built_tiers() const {
  Tiers t;
  for (const Entry& e : entries) {
    for (std::uint32_t f = e.first_field; f < e.first_field + e.alias_count; ++f) {
      t.by_alias.push_back(f);
      if (fields[f].separated) t.by_compact.push_back(f);
    }
  }
  sort_by(t.by_alias, *this, &Field::normalized, ByText{*this, &Field::normalized});
  sort_by(t.by_compact, *this, &Field::compact, ByText{*this, &Field::compact});
  t.by_primary.reserve(entries.size());
  for (const Entry& e : entries) t.by_primary.push_back(e.first_field);
  const std::vector<std::int64_t> ids = ids_of_primaries(*this);
  sort_by(t.by_primary, *this, &Field::normalized, ByPrimary{*this, ids});
  place(t);
  t.compact_heads.reserve(fields.size());
  for (std::size_t f = 0; f < fields.size(); ++f) t.compact_heads.push_back(short_head_of(view(fields[f].compact)));
  return t;
}

PreparedIndex::Tiers PreparedIndex::carried_tiers(const Tiers& previous, const std::vector<bool>& dropped,
                                                  std::uint32_t first_new) const {
  std::vector<std::uint32_t> new_aliases;
  std::vector<std::uint32_t> new_compact;
  std::vector<std::uint32_t> new_primaries;
  for (const Entry& e : entries) {
    if (e.first_field < first_new) continue;
    new_primaries.push_back(e.first_field);
    for (std::uint32_t f = e.first_field; f < e.first_field + e.alias_count; ++f) {
      new_aliases.push_back(f);
      if (fields[f].separated) new_compact.push_back(f);
    }
  }
  const auto carry = [&](const std::vector<std::uint32_t>& old, std::vector<std::uint32_t>& added,
                         PreparedIndex::Text Field::*text, auto order) {
    sort_by(added, *this, text, order);
    std::vector<std::uint32_t> kept;
    kept.reserve(old.size());
    std::copy_if(old.begin(), old.end(), std::back_inserter(kept), [&](std::uint32_t f) { return !dropped[f]; });
    // The few new fields find their places by binary search; the kept ones are copied in runs between them.
    std::vector<std::uint32_t> out;
    out.reserve(kept.size() + added.size());
    auto from = kept.cbegin();
    for (const std::uint32_t f : added) {
      const auto at = std::upper_bound(from, kept.cend(), f, order);
      out.insert(out.end(), from, at);
      out.push_back(f);
      from = at;
    }
    out.insert(out.end(), from, kept.cend());
    return out;
  };
  Tiers t;
  t.by_alias = carry(previous.by_alias, new_aliases, &Field::normalized, ByText{*this, &Field::normalized});
  t.by_compact = carry(previous.by_compact, new_compact, &Field::compact, ByText{*this, &Field::compact});
  const std::vector<std::int64_t> ids = ids_of_primaries(*this);
  t.by_primary = carry(previous.by_primary, new_primaries, &Field::normalized, ByPrimary{*this, ids});
  place(t);
  // Fields keep their places in a patched index; only the new ones need heads.
  t.compact_heads.reserve(fields.size());
  t.compact_heads.assign(previous.compact_heads.begin(), previous.compact_heads.begin() + first_new);
  for (std::size_t f = first_new; f < fields.size(); ++f) {
    t.compact_heads.push_back(short_head_of(view(fields[f].compact)));
  }
  return t;
}

}  // namespace quorvel_core::detail
