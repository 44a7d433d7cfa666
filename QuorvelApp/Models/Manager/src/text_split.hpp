#pragma once
// Small UTF-8 helpers of the draft: the space-separator trim and the splits of the one-line fields.

#include <string>
#include <string_view>
#include <vector>

namespace quorvel_app::manager::detail {

// Splits at each of the separators (whole UTF-8 sequences) and drops empty parts.
std::vector<std::string> splitDroppingEmpty(std::string_view text, const std::vector<std::string_view>& separators);
std::string joined(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace quorvel_app::manager::detail
