#pragma once
// Small UTF-8 text helpers for the review list's search.

#include <string>
#include <string_view>

namespace quorvel_app::review::detail {

// Trims Unicode space separators (the ideographic space included) and tabs at both ends; line
// breaks stay, as the search field keeps them.
std::string_view trimBlanks(std::string_view text);

// Lower-cases ASCII and the cased letters of Latin-1, Latin Extended-A, Greek and Cyrillic; other
// scripts (CJK) have no case and pass unchanged.
std::string lowercase(std::string_view text);

}  // namespace quorvel_app::review::detail
