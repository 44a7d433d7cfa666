#pragma once
// Small text rules shared by the platform layer and the catalogue: names from bundles, tools and file systems
// arrive as arbitrary bytes and are shown or compared as UTF-8.

#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvel_mac_sys {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `bytes` as UTF-8 with every ill-formed sequence (its maximal subpart) replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// Removes Unicode white space from both ends of a UTF-8 text.
std::string trim_white(std::string_view text);

// Replaces each "{}" of `pattern`, in order, with the next value; missing values leave "{}" empty.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values);

// ASCII-only case-insensitive equality (file extensions, flag words).
bool equals_ascii_nocase(std::string_view a, std::string_view b);

}  // namespace quorvel_mac_sys
