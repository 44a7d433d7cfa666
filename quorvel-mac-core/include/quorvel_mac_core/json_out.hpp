// Direct JSON writing for values whose members must keep their declared order (search items, events).
// Faster than building a value tree first, which matters for every keystroke's search reply.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_mac_core::json_out {

// Appends `text` as a JSON string literal: UTF-8 kept as is, control characters escaped, and a broken sequence
// replaced by one U+FFFD per maximal subpart, as nlohmann::json's dump replaces it.
void append_string(std::string& out, std::string_view text);
void append_optional_string(std::string& out, const std::optional<std::string>& text);
void append_strings(std::string& out, const std::vector<std::string>& texts);
void append_bool(std::string& out, bool value);
void append_int(std::string& out, std::int64_t value);
void append_uint(std::string& out, std::uint64_t value);
// Appends `"name":` (with a leading comma unless `first`).
void append_key(std::string& out, std::string_view name, bool first = false);

// Replaces every byte sequence that is not UTF-8 by U+FFFD, as `append_string` does.
std::string sanitize_utf8(std::string_view text);

}  // namespace quorvel_mac_core::json_out
