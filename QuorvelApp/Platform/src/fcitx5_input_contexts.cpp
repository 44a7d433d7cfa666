/*
 * Scans fcitx5's debug text for input contexts of one program and reduces them to a single focus
 * state. The text is cut into lines, and one pass tracks whether the current line lies in a group
 * while it judges the lines that carry the program's tag. A focused context ends the scan at once,
 * while an unfocused one is only remembered, as a later line may still be focused.
 */
#include "quorvel_app/platform/fcitx5_input_contexts.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace quorvel_app::platform {
namespace {

constexpr std::string_view kGroupHeading = "Group [";
constexpr std::string_view kDisplayGroupHeading = "Group [x11:";
constexpr std::string_view kNoGroupHeading = "Input Context without group";

// The lines of `text`, without trailing white space.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
    lines.push_back(line);
    // The last line may lack a line feed, hence the cap at the remaining size.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

bool isHeading(std::string_view line) { return line.starts_with(kGroupHeading) || line == kNoGroupHeading; }

}  // namespace

ContextFocus fcitx5ContextFocus(std::string_view debugInfo, std::string_view program, bool inDisplayGroup) {
  const std::vector<std::string_view> lines = linesOf(debugInfo);
  if (std::none_of(lines.begin(), lines.end(), isHeading)) return ContextFocus::unreadable;
  const bool groupsOnly = inDisplayGroup && std::any_of(lines.begin(), lines.end(), [](std::string_view line) {
                            return line.starts_with(kDisplayGroupHeading);
                          });

  // The closing space keeps "app" from matching "program:app-dev ".
  const std::string tag = "program:" + std::string(program) + " ";
  ContextFocus found = ContextFocus::absent;
  bool inGroup = false;
  for (const std::string_view line : lines) {
    // An unindented line starts a new section; a group of any display counts.
    if (!line.starts_with(' ')) inGroup = line.starts_with(kGroupHeading);
    if (line.find(tag) == std::string_view::npos || (groupsOnly && !inGroup)) continue;
    if (line.ends_with(" focus:1")) return ContextFocus::focused;
    if (!line.ends_with(" focus:0")) return ContextFocus::unreadable;
    found = ContextFocus::unfocused;
  }
  return found;
}

}  // namespace quorvel_app::platform
