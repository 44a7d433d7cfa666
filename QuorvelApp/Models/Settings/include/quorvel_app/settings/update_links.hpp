#pragma once
// Pure rules of the update checker: which manifest links may be opened, and the check-time text.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel_app::settings {

// True only for an https link with a host and no user part, white space or control characters.
// A manifest is outside input: anything else is never handed to the desktop to open.
bool isSafeHttpsLink(std::string_view link);

// "yyyy-MM-dd HH:mm" in the user's time zone, for milliseconds since the Unix epoch.
std::string formatCheckTime(std::int64_t ms);

}  // namespace quorvel_app::settings
