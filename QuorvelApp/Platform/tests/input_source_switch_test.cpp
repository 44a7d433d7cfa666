// The switch's steps over a recording input method: what is selected on show, on hide and when the input method
// goes back to the user's source, and what is reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvel_app/platform/input_source_switch.hpp"

namespace quorvel_app::platform {
namespace {

// Drives an InputSourceSwitch through show, hide and outside source changes, against a fake input
// method and a clock moved by hand. switchToASCII() waits for the panel's focus, reads the current
// source through the port and selects the layout; restore() decides whether the old source comes
// back, and sourceChanged() reacts to a change in between. The port records what was selected,
// while reports land in the fixture's events and lines. These outlive a single switch, so the
// table tests reset what they check for each case.
const InputSource kPinyin{"libpinyin", false};
const InputSource kRime{"rime", false};
const InputSource kUs{"xkb:us::eng", true};

struct StepClock final : Clock {
  std::uint64_t uptimeNs() const override { return now; }
  std::int64_t wallMs() const override { return 0; }
  // Converts to the clock's nanoseconds: advanceMs(200) adds 200,000,000 to now.
  void advanceMs(std::uint64_t ms) { now += ms * 1'000'000; }
  std::uint64_t now = 1'000'000'000;
};

struct RecordingPort final : InputMethodPort {
  // A read that comes before awaitPanelFocus() sets a flag that stays set, so a test can check the
  // order of the calls once the show is over.
  std::optional<InputSource> current() override {
    if (!awaitedFocus) readBeforeFocus = true;
    return source;
  }
  std::optional<InputSource> asciiSource() override { return ascii; }
  // The attempt is recorded before it is accepted or refused, so a refused selection still appears
  // in selected while source keeps its old value. An accepted one is what current() answers next.
  bool select(const InputSource& chosen) override {
    selected.push_back(chosen.id);
    if (!accepts) return false;
    source = chosen;
    return true;
  }
  PanelFocus awaitPanelFocus() override {
    awaitedFocus = true;
    return focus;
  }
  bool sharesSourceAcrossWindows() override { return shared; }
  std::optional<InputSource> source;
  std::optional<InputSource> ascii = kUs;
  bool accepts = true;
  PanelFocus focus = PanelFocus::seen;
  bool shared = true;
  bool awaitedFocus = false;
  bool readBeforeFocus = false;
  std::vector<std::string> selected;
};

class InputSourceSwitchTest : public ::testing::Test {
 protected:
  // The callbacks capture the fixture, so the returned switch must not outlive it. Only an event's
  // name is kept; the number reported with it is dropped.
  InputSourceSwitch make() {
    return InputSourceSwitch(port, clock,
                             SwitchReport{.record = [this](const std::string& e, double) { events.push_back(e); },
                                          .info = [this](const std::string& l) { lines.push_back(l); }});
  }
  StepClock clock;
  RecordingPort port;
  std::vector<std::string> events;
  std::vector<std::string> lines;
};

TEST_F(InputSourceSwitchTest, ShowAndHide) {
  struct Case {
    const char* name;
    std::optional<InputSource> before;
    std::optional<InputSource> ascii;
    bool accepts;
    std::vector<std::string> selectedOnShow;
    std::vector<std::string> eventsOnShow;
    std::vector<std::string> selectedOnHide;
    std::vector<std::string> eventsOnHide;
    std::vector<std::string> linesOnHide;
  };
  const std::vector<std::string> kept{"input source kept on hide"};
  // Only the second case leaves something to undo: from libpinyin the layout is selected with one
  // ime_switch, and hiding selects libpinyin with one ime_restore. In the last case the port
  // refuses, so the attempt shows in selectedOnShow, but no event follows and hiding selects
  // nothing.
  const std::vector<Case> cases{
      {"layout current", kUs, kUs, true, {}, {}, {}, {}, kept},
      {"input method current", kPinyin, kUs, true, {"xkb:us::eng"}, {"ime_switch"}, {"libpinyin"}, {"ime_restore"}, {}},
      {"no layout to switch to", kPinyin, std::nullopt, true, {}, {}, {}, {}, kept},
      {"no current source", std::nullopt, kUs, true, {}, {}, {}, {}, kept},
      {"selection fails", kPinyin, kUs, false, {"xkb:us::eng"}, {}, {}, {}, kept},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    port.source = c.before;
    port.ascii = c.ascii;
    port.accepts = c.accepts;
    port.selected.clear();
    events.clear();
    // A new switch for each case, so none inherits the source an earlier case remembered.
    auto sw = make();
    sw.switchToASCII();
    EXPECT_EQ(port.selected, c.selectedOnShow);
    EXPECT_EQ(events, c.eventsOnShow);
    port.selected.clear();
    events.clear();
    lines.clear();
    sw.restore();
    EXPECT_EQ(port.selected, c.selectedOnHide);
    EXPECT_EQ(events, c.eventsOnHide);
    EXPECT_EQ(lines, c.linesOnHide);
    // Holds in the cases that never switched as well.
    EXPECT_FALSE(sw.inEffect());
  }
}

// A framework that keeps one source per window switched the panel's own: the user's window never changed, so hiding
// gives nothing back. When the panel's focus was never seen, the switch acted on the user's window, which gets its
// source back; a framework whose focus cannot be read is said so in the log.
TEST_F(InputSourceSwitchTest, ThePanelsOwnSourceIsSwitchedOnceTheFrameworkSeesItFocused) {
  struct Case {
    const char* name;
    PanelFocus focus;
    bool shared;
    std::vector<std::string> selectedOnHide;
    std::vector<std::string> linesOnShow;
  };
  const std::vector<Case> cases{
      {"one source for every window", PanelFocus::seen, true, {"libpinyin"}, {}},
      {"a source per window", PanelFocus::seen, false, {}, {}},
      {"a source per window, the panel's focus never seen", PanelFocus::notSeen, false, {"libpinyin"}, {}},
      {"a source per window, the focus unreadable",
       PanelFocus::unreadable,
       false,
       {"libpinyin"},
       {"input method's focus unreadable, switching without waiting for the panel"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replacing the whole port also resets awaitedFocus; left true by the case before, it would
    // hide a read that came too early.
    port = RecordingPort{};
    port.source = kPinyin;
    port.focus = c.focus;
    port.shared = c.shared;
    lines.clear();
    auto sw = make();
    sw.switchToASCII();
    EXPECT_FALSE(port.readBeforeFocus);
    EXPECT_EQ(port.selected, std::vector<std::string>{"xkb:us::eng"});
    EXPECT_EQ(lines, c.linesOnShow);
    port.selected.clear();
    sw.restore();
    EXPECT_EQ(port.selected, c.selectedOnHide);
  }
}

TEST_F(InputSourceSwitchTest, AChoiceTheUserMadeMeanwhileStays) {
  port.source = kPinyin;
  auto sw = make();
  sw.switchToASCII();
  // Set without calling sourceChanged(), so restore() has to find out by itself that the current
  // source is no longer the layout it selected.
  port.source = kRime;
  port.selected.clear();
  sw.restore();
  EXPECT_TRUE(port.selected.empty());
  EXPECT_EQ(lines, std::vector<std::string>{"input source kept on hide"});
}

TEST_F(InputSourceSwitchTest, ARevertWithinHalfASecondIsOverriddenOnce) {
  port.source = kPinyin;
  auto sw = make();
  sw.switchToASCII();
  clock.advanceMs(200);
  port.source = kPinyin;  // the input method went back by itself
  sw.sourceChanged();
  EXPECT_EQ(port.selected, (std::vector<std::string>{"xkb:us::eng", "xkb:us::eng"}));
  EXPECT_EQ(events, (std::vector<std::string>{"ime_switch", "ime_revert"}));
  EXPECT_EQ(lines, std::vector<std::string>{"input source reverted after show, switching again"});
  sw.sourceChanged();  // the layout is current again: nothing more
  // The port accepted the second selection, so the layout is what this call finds.
  EXPECT_EQ(port.selected.size(), 2u);
  EXPECT_TRUE(sw.defending());
  // 200 + 300 ms reaches exactly 500 ms after the show, where the defence has ended. The second
  // selection at 200 ms did not start the half second anew.
  clock.advanceMs(300);
  EXPECT_FALSE(sw.defending());
}

TEST_F(InputSourceSwitchTest, ARevertAfterHalfASecondIsLeftAlone) {
  port.source = kPinyin;
  auto sw = make();
  sw.switchToASCII();
  // The first moment outside the window: the limit itself no longer counts as a revert.
  clock.advanceMs(500);
  port.source = kPinyin;
  sw.sourceChanged();
  EXPECT_EQ(port.selected, std::vector<std::string>{"xkb:us::eng"});
  EXPECT_EQ(events, std::vector<std::string>{"ime_switch"});
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace quorvel_app::platform
