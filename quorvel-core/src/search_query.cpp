/*
 * Takes a query apart in one pass over its characters, then offers a subsequence test that works
 * on plain bytes when the query is ASCII.
 */
#include "search_query.hpp"

#include <algorithm>

#include "prepared_index.hpp"
#include "quorvel_core/utf8.hpp"
#include "search_rules.hpp"

namespace quorvel_core::detail {

Query prepare_query(std::string_view q) {
  Query query;
  query.text = q;
  utf8::for_each(q, [&](char32_t c, std::size_t pos, std::size_t length) {
    query.chars |= char_bit(c);
    query.ascii = query.ascii && c < 0x80;
    if (is_separator(c)) {
      query.separated = true;
    } else {
      query.solid_chars |= char_bit(c);
      query.compact.append(q.substr(pos, length));
    }
  });
  query.compact_head = short_head_of(query.compact);
  const std::size_t head_bytes = std::min<std::size_t>(query.compact.size(), 4);
  // Two bytes give 0xFFFF0000. Zero is split off because shifting a 32-bit value by 32 is
  // undefined.
  query.compact_head_bits = head_bytes == 0 ? 0 : ~std::uint32_t{0} << (8 * (4 - head_bytes));
  return query;
}

bool subsequence(const Query& q, std::string_view text) {
  // UTF-8 never puts an ASCII byte inside a longer character, so only other queries need
  // whole-character steps.
  if (!q.ascii) return is_subsequence(q.text, text);
  std::size_t from = 0;
  for (const char c : q.text) {
    from = text.find(c, from);
    if (from == std::string_view::npos) return false;
    ++from;
  }
  return true;
}

}  // namespace quorvel_core::detail
