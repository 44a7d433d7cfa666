#pragma once
// UTF-8 scanning shared by the address, recovery-key, password and link rules.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel_cloud::detail {

// Decodes the scalar value at `pos` and advances past it; none (and `pos` past the bad bytes) for ill-formed UTF-8.
std::optional<char32_t> next_scalar(std::string_view text, std::size_t& pos);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

bool is_valid_utf8(std::string_view text);

// Scalar values in well-formed UTF-8.
std::size_t count_scalars(std::string_view text);

// Removes white space (White_Space) from both ends.
std::string_view trim_white_space(std::string_view text);

}  // namespace quorvel_cloud::detail
