#pragma once
// Writing JSON text directly, for answers too large to build as a value tree first. Each function appends
// exactly the bytes dump_json writes for the same value, so readers cannot tell the two apart.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_core {

void append_json_string(std::string& out, std::string_view text);
void append_json_strings(std::string& out, const std::vector<std::string>& texts);
void append_json_number(std::string& out, std::int64_t value);
// `"key":` for a key that needs no escaping.
void append_json_key(std::string& out, std::string_view key);

}  // namespace quorvel_core
