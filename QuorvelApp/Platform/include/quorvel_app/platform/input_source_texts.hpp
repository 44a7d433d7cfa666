#pragma once
// The input-source switch's own texts: its perf events and log lines.

#include <string_view>

namespace quorvel_app::platform::input_source_texts {

inline constexpr std::string_view switchEvent = "ime_switch";
inline constexpr std::string_view revertEvent = "ime_revert";
inline constexpr std::string_view restoreEvent = "ime_restore";
inline constexpr std::string_view revertedLine = "input source reverted after show, switching again";
inline constexpr std::string_view keptLine = "input source kept on hide";
inline constexpr std::string_view focusUnreadableLine =
    "input method's focus unreadable, switching without waiting for the panel";

}  // namespace quorvel_app::platform::input_source_texts
