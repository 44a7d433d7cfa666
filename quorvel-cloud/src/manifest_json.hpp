#pragma once
// Reading the JSON of an update manifest (after its signature verified).

#include <optional>
#include <string_view>

#include "quorvel_cloud/update_manifest.hpp"

namespace quorvel_cloud::update::manifest_json {

// None when the text is not an UpdateFeed: syntax, a missing or mistyped key, a number out of range, a key
// given twice in one object (except platform keys, of which the last entry counts), nesting past 128 levels.
std::optional<UpdateFeed> parse_feed(std::string_view manifest);

}  // namespace quorvel_cloud::update::manifest_json
