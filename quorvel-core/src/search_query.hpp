#pragma once
// A normalised query taken apart once for the compact scans: its text without separators and the masks of its
// characters, which refuse most entries before any of their text is read.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel_core::detail {

struct Query {
  std::string_view text;
  std::string compact;
  bool separated = false;
  bool ascii = true;
  std::uint64_t chars = 0;        // every character of the query
  std::uint64_t solid_chars = 0;  // its non-separator characters
  // The leading bytes of `compact` as in PreparedIndex::Tiers::compact_heads, and which bits of a head they fill.
  std::uint32_t compact_head = 0;
  std::uint32_t compact_head_bits = 0;
};

// `q` must outlive the query, which views it.
Query prepare_query(std::string_view q);

inline bool covers(std::uint64_t mask, std::uint64_t needed) { return (mask & needed) == needed; }

// Every character of the query occurs in `text` in the same order.
bool subsequence(const Query& q, std::string_view text);

}  // namespace quorvel_core::detail
