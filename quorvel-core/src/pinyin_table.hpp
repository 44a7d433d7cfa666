#pragma once
// The generated pinyin table (tools/gen_pinyin_table.py): one plain, toneless, lower-case reading per Han
// character; "ü" and "ê" occur as such.

#include <string_view>

namespace quorvel_core::pinyin_table {

// The reading of `c`, or empty when the table has none. Two array indexings, no search.
std::string_view reading(char32_t c);

}  // namespace quorvel_core::pinyin_table
