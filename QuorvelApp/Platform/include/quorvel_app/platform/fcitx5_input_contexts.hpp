#pragma once
// fcitx5's list of its input contexts, the text its controller's DebugInfo() answers: one context a line
// ("  IC [uuid] program:NAME frontend:… focus:1"), each under the line of its focus group
// ("Group [x11::0] has 2 InputContext(s)") or of none ("Input Context without group").

#include <string_view>

namespace quorvel_app::platform {

enum class ContextFocus {
  absent,     // no input context of the program is listed
  unfocused,  // listed, none of them focused
  focused,
  unreadable,  // the text is not such a list, or a context of the program lacks its focus
};

// Whether fcitx5 has focused an input context of `program` (the executable's file name). `inDisplayGroup`: the
// program's contexts go into the X display's focus group; where the list holds a group of an X display, only a
// context inside a group counts then.
ContextFocus fcitx5ContextFocus(std::string_view debugInfo, std::string_view program, bool inDisplayGroup);

}  // namespace quorvel_app::platform
