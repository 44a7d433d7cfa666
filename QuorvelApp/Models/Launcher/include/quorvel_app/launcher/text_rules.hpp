#pragma once
// Text rules of the launcher's fields: blank trimming, UTF-16 lengths (carets count in UTF-16 units, as the
// text fields do) and the one-line form of pasted text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel_app::launcher {

// Removes Unicode space separators and tabs at both ends; line breaks stay.
std::string trimBlanks(std::string_view text);

// Length of UTF-8 text in UTF-16 code units (an ill-formed byte counts as one unit).
std::size_t utf16Length(std::string_view text);

// The first `limit` user-perceived characters of UTF-8 text.
std::string firstCharacters(std::string_view text, std::size_t limit);

inline constexpr std::size_t kPasteLimit = 1024;

// The pasteboard's string as one line: split at every line break, each line trimmed of blanks, empty ones
// dropped, joined with one space and cut to 1,024 characters; nothing when no text remains.
std::optional<std::string> singleLinePaste(std::string_view text);

}  // namespace quorvel_app::launcher
