#pragma once
// The generated phrase table (tools/gen_pinyin_table.py): words whose reading differs from their characters'
// own readings, such as 音乐 "yin yue". Words are two to four Han characters long.

#include <cstddef>
#include <string_view>

namespace quorvel_core::pinyin_phrases {

inline constexpr std::size_t longest_phrase = 4;  // in characters

// The reading of the whole word, syllables separated by one space, or empty when the table has no such word.
std::string_view reading(std::string_view word);

}  // namespace quorvel_core::pinyin_phrases
