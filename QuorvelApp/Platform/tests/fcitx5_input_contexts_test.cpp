// Reading fcitx5's list of input contexts, from what Debian's fcitx5 5.0.21 answered to DebugInfo() on a private X
// display (:97) and session bus, with a Qt 6 line edit named Quorvel and an xterm: fcitx5 started on the display,
// the line edit or the xterm active ("display-group-…"), and fcitx5 started away from any display
// ("without-group").
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "quorvel_app/platform/fcitx5_input_contexts.hpp"

namespace quorvel_app::platform {
namespace {

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(QUORVEL_TEST_FIXTURES) + "/fcitx5-debug-info-" + name + ".txt");
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_FALSE(text.str().empty()) << name;
  return text.str();
}

TEST(Fcitx5InputContexts, AProgramsContextIsFocusedWhereFcitx5ListsItFocused) {
  const std::string focused = fixture("display-group-focused");
  const std::string unfocused = fixture("display-group-unfocused");
  const std::string withoutGroup = fixture("without-group");
  // A context outside the group while the display has one, as fcitx5 lists a context whose move into the group it
  // has not read yet: the line without a group, after the display's group.
  const std::string outsideTheGroup = unfocused +
                                      "  IC [e71483fda1d9442abe0fed105f60c9b5] program:Quorvel "
                                      "frontend:dbus focus:1\n";
  struct Case {
    const char* name;
    std::string text;
    const char* program;
    bool inDisplayGroup;
    ContextFocus expected;
  };
  const Case cases[] = {
      {"focused in the display's group", focused, "Quorvel", true, ContextFocus::focused},
      {"another program's context", focused, "xterm", true, ContextFocus::unfocused},
      {"unfocused in the display's group", unfocused, "Quorvel", true, ContextFocus::unfocused},
      {"the xterm focused", unfocused, "xterm", true, ContextFocus::focused},
      {"a program fcitx5 does not list", focused, "Quor", true, ContextFocus::absent},
      {"no group for the display", withoutGroup, "Quorvel", true, ContextFocus::focused},
      {"no group, off X", withoutGroup, "Quorvel", false, ContextFocus::focused},
      {"focused outside the display's group", outsideTheGroup, "Quorvel", true, ContextFocus::unfocused},
      {"focused outside a group, off X", outsideTheGroup, "Quorvel", false, ContextFocus::focused},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fcitx5ContextFocus(c.text, c.program, c.inDisplayGroup), c.expected) << c.name;
  }
}

TEST(Fcitx5InputContexts, ATextThatIsNoSuchListIsUnreadable) {
  std::string focusElsewhere = fixture("display-group-focused");
  const std::string focus = "cap:6000800072 focus:1";
  focusElsewhere.replace(focusElsewhere.find(focus), focus.size(), "focus:1 cap:6000800072");
  for (const std::string& text : {std::string(), std::string("Addons: 42 loaded\n"), focusElsewhere}) {
    EXPECT_EQ(fcitx5ContextFocus(text, "Quorvel", true), ContextFocus::unreadable) << text;
  }
  EXPECT_EQ(fcitx5ContextFocus(focusElsewhere, "xterm", true), ContextFocus::unfocused);
}

}  // namespace
}  // namespace quorvel_app::platform
