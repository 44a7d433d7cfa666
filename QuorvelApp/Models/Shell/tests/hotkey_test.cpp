// Key names, the pressed latch and the hot-key centre over a fake backend.
#include <gtest/gtest.h>

#include "quorvel_app/shell/app_log.hpp"
#include "quorvel_app/shell/hotkey_center.hpp"
#include "quorvel_app/shell/hotkey_recorder_model.hpp"
#include "quorvel_app/shell/key_names.hpp"
#include "quorvel_app/shell/launch_options.hpp"
#include "quorvel_app/shell/main_menu.hpp"
#include "quorvel_app/shell/testing/fake_hotkey_backend.hpp"
#include "quorvel_app/shell/testing/recording_log_sink.hpp"

namespace quorvel_app {
namespace {

// Modifiers are bits, written in the fixed order ⌃⌥⇧⌘ whatever their values: 0x1A00 is 0x1000 +
// 0x800 + 0x200, giving ⌃⌥⇧. Bits without a symbol, such as 0x4000, are ignored, and a key code
// without a name is shown as "Key" and its number.
TEST(KeyNamesTest, Display) {
  struct Case {
    std::int64_t keyCode;
    std::int64_t modifiers;
    const char* text;
  };
  const Case cases[] = {
      {49, 0x800, "⌥Space"}, {0, 0x1100, "⌃⌘A"}, {49, 0, "Space"},   {122, 0x1A00, "⌃⌥⇧F1"}, {50, 0, "Key50"},
      {16, 6400, "⌃⌥⌘Y"},    {29, 0x100, "⌘0"},  {25, 0, "9"},       {36, 0, "Return"},      {53, 0, "Escape"},
      {48, 0, "Tab"},        {123, 0, "←"},      {126, 0x200, "⇧↑"}, {111, 0, "F12"},        {6, 0x800 | 0x4000, "⌥Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyNames::display(c.keyCode, c.modifiers), c.text) << c.keyCode;
  // The overload for a spec must agree with the one for two numbers; 2048 is 0x800.
  EXPECT_EQ(KeyNames::display(HotkeySpec{49, 2048}), "⌥Space");
}

// Beside "Ctrl+L" a Linux desktop reads the hot key in the same words; ⌘ is the Super key the grab takes.
TEST(KeyNamesTest, HotkeyTextOnEachPlatform) {
  struct Case {
    HotkeySpec spec;
    const char* mac;
    const char* onLinux;
  };
  // Both platforms keep the same modifier order, so 0x1900 reads ⌃⌥⌘ in one and Ctrl+Alt+Super in
  // the other. A key without modifiers gets no prefix in either.
  const Case cases[] = {
      {{16, 0x1900}, "⌃⌥⌘Y", "Ctrl+Alt+Super+Y"},
      {{49, 0x800}, "⌥Space", "Alt+Space"},
      {{122, 0x1A00}, "⌃⌥⇧F1", "Ctrl+Alt+Shift+F1"},
      {{29, 0x300}, "⇧⌘0", "Shift+Super+0"},
      {{50, 0}, "Key50", "Key50"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeyNames::hotkeyText(c.spec, ShortcutPlatform::mac), c.mac) << c.onLinux;
    EXPECT_EQ(KeyNames::hotkeyText(c.spec, ShortcutPlatform::linuxDesktop), c.onLinux);
    // With no platform given, the text is the one for the platform of this build.
    EXPECT_EQ(KeyNames::hotkeyText(c.spec), c.onLinux);
  }
}

// The caller writes the bare key and the platform's main modifier is put before it. This is ⌘ or
// Ctrl, unlike in a hot key, where ⌘ becomes Super.
TEST(KeyNamesTest, ShortcutsShowTheKeyThatWorksOnEachPlatform) {
  struct Case {
    const char* written;
    const char* mac;
    const char* onLinux;
  };
  const Case cases[] = {
      {"K", "⌘K", "Ctrl+K"},
      {"↩", "⌘↩", "Ctrl+↩"},
      {",", "⌘,", "Ctrl+,"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeyNames::shortcut(c.written, ShortcutPlatform::mac), c.mac) << c.written;
    EXPECT_EQ(KeyNames::shortcut(c.written, ShortcutPlatform::linuxDesktop), c.onLinux) << c.written;
  }
  EXPECT_EQ(KeyNames::shortcut("1"), "Ctrl+1");  // this build runs on Linux
}

// Here the shortcut sits inside a longer text: each ⌘ turns into "Ctrl+" and all else, Chinese
// text and other key symbols included, stays as written. On the Mac the text comes back unchanged.
TEST(KeyNamesTest, ShortcutTextsShowTheKeyThatWorksOnEachPlatform) {
  struct Case {
    const char* written;
    const char* onLinux;
  };
  const Case cases[] = {
      {"⋯ ⌘K", "⋯ Ctrl+K"},
      {"⌘1 – ⌘9", "Ctrl+1 – Ctrl+9"},
      {"更多操作（⌘K；光标在输入末尾时也可以按 →）", "更多操作（Ctrl+K；光标在输入末尾时也可以按 →）"},
      {"还没有命令。在启动器里按 ⌘N 新建一条。", "还没有命令。在启动器里按 Ctrl+N 新建一条。"},
      {"↩ 打开", "↩ 打开"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeyNames::shortcutText(c.written, ShortcutPlatform::linuxDesktop), c.onLinux) << c.written;
    EXPECT_EQ(KeyNames::shortcutText(c.written, ShortcutPlatform::mac), c.written) << c.written;
    EXPECT_EQ(KeyNames::shortcutText(c.written), c.onLinux) << c.written;
  }
}

// The reverse of display for named keys. Names match by exact case, so "a" finds nothing, and the
// "Key50" fallback can't be turned back into a code.
TEST(KeyNamesTest, KeyCodeOfAName) {
  EXPECT_EQ(KeyNames::keyCode("A"), 0);
  EXPECT_EQ(KeyNames::keyCode("Y"), 16);
  EXPECT_EQ(KeyNames::keyCode("0"), 29);
  EXPECT_EQ(KeyNames::keyCode("Space"), 49);
  EXPECT_EQ(KeyNames::keyCode("F10"), 109);
  EXPECT_EQ(KeyNames::keyCode("↓"), 125);
  EXPECT_EQ(KeyNames::keyCode("a"), std::nullopt);
  EXPECT_EQ(KeyNames::keyCode("Key50"), std::nullopt);
}

// The recorder writes the combination as the rest of the app writes keys: on Linux in words.
TEST(HotkeyRecorderModelTest, RecordingRules) {
  // Starts with ⌥Space, code 49 with 0x800, as the first title shows.
  HotkeyRecorderModel recorder;
  std::vector<HotkeySpec> recorded;
  recorder.onRecord = [&](const HotkeySpec& spec) { recorded.push_back(spec); };
  EXPECT_EQ(recorder.title(), "Alt+Space");
  // Before recording starts a key changes nothing, even a combination that would be accepted
  // later.
  EXPECT_EQ(recorder.keyPressed(0, 0x800), HotkeyRecorderModel::KeyResult::notRecording);

  recorder.startRecording();
  EXPECT_EQ(recorder.title(), "请按下组合键…");
  // The title turns into the prompt, but the accessibility value still tells the current
  // combination.
  EXPECT_EQ(recorder.accessibilityValue(), "Alt+Space");
  // A combination needs a modifier other than shift. A rejected key leaves the recorder waiting,
  // so the user can try again.
  EXPECT_EQ(recorder.keyPressed(0, 0x200), HotkeyRecorderModel::KeyResult::rejected) << "shift alone";
  EXPECT_EQ(recorder.keyPressed(0, 0), HotkeyRecorderModel::KeyResult::rejected);
  EXPECT_TRUE(recorder.isRecording());
  recorder.setSpec({1, 0x100});  // an outside change while recording is ignored
  EXPECT_EQ(recorder.spec(), (HotkeySpec{49, 0x800}));
  // The first accepted key ends the recording, stores the spec and calls onRecord once.
  EXPECT_EQ(recorder.keyPressed(0, 0x800), HotkeyRecorderModel::KeyResult::recorded);
  EXPECT_EQ(recorder.title(), "Alt+A");
  EXPECT_EQ(recorded, (std::vector<HotkeySpec>{{0, 0x800}}));

  recorder.startRecording();
  // Key 53 is Escape, which cancels even with ⌥ held, though ⌥ would make another key valid.
  EXPECT_EQ(recorder.keyPressed(53, 0x800), HotkeyRecorderModel::KeyResult::cancelled);
  EXPECT_EQ(recorder.spec(), (HotkeySpec{0, 0x800}));
  EXPECT_EQ(recorded.size(), 1u) << "Escape reports nothing";

  recorder.startRecording();
  // Losing focus ends the recording like Escape does, and the earlier combination stays.
  recorder.focusLost();
  EXPECT_FALSE(recorder.isRecording());
  EXPECT_EQ(recorder.title(), "Alt+A");
}

// Holding a key repeats the pressed event, but just the first one returns true. A release returns
// false and arms the latch for the next press.
TEST(HotkeyLatchTest, RepeatRunsOnceUntilRelease) {
  HotkeyLatch latch;
  EXPECT_TRUE(latch.handle(HotkeyEventKind::pressed));
  EXPECT_FALSE(latch.handle(HotkeyEventKind::pressed));
  EXPECT_FALSE(latch.handle(HotkeyEventKind::pressed));
  EXPECT_FALSE(latch.handle(HotkeyEventKind::released));
  EXPECT_TRUE(latch.handle(HotkeyEventKind::pressed));
}

class HotKeyCenterTest : public ::testing::Test {
 protected:
  // Set before a test registers anything, so the outcome of each registration is logged to the
  // sink.
  void SetUp() override { log.setSink(sink); }
  std::shared_ptr<testing::RecordingLogSink> sink = std::make_shared<testing::RecordingLogSink>();
  AppLog log;
  std::shared_ptr<testing::FakeHotkeyBackend> backend = std::make_shared<testing::FakeHotkeyBackend>();
  // Built from backend and log, so it must be declared after them.
  HotKeyCenter center{backend, log};
  int presses = 0;
};

TEST_F(HotKeyCenterTest, PressesRunTheHandlerOncePerPress) {
  ASSERT_TRUE(center.registerHotkey(49, 2048, [this] { ++presses; }));
  EXPECT_TRUE(sink->contains(LogLevel::info, "hotkey registered: ⌥Space"));
  backend->press();
  backend->press();  // auto-repeat
  EXPECT_EQ(presses, 1);
  backend->release();
  backend->press();
  EXPECT_EQ(presses, 2);
}

// The first key is never released, so its latch is still held when the second registration comes.
// Without a reset the next press would be taken for a repeat; with it the count goes from 1 to 1 +
// 10 = 11.
TEST_F(HotKeyCenterTest, ASecondRegistrationReplacesTheFirst) {
  center.registerHotkey(49, 2048, [this] { ++presses; });
  backend->press();
  ASSERT_TRUE(center.registerHotkey(16, 6400, [this] { presses += 10; }));
  EXPECT_FALSE(center.isPressed()) << "registering resets the latch";
  EXPECT_EQ(backend->registered, std::make_pair(16u, 6400u));
  backend->press();
  EXPECT_EQ(presses, 11);
}

// Registration needs both a handler and a hot key, and a failure of either must leave neither
// behind. The log carries the platform's status number.
TEST_F(HotKeyCenterTest, FailuresLeaveNothingRegistered) {
  backend->registerStatus = -9878;
  EXPECT_FALSE(center.registerHotkey(49, 2048, [] {}));
  EXPECT_TRUE(sink->contains(LogLevel::error, "hotkey register failed: -9878"));
  EXPECT_FALSE(backend->handlerInstalled());
  EXPECT_FALSE(backend->registered);

  // Now the hot key itself would register, and the handler is the part that fails.
  backend->registerStatus = 0;
  backend->installStatus = -50;
  EXPECT_FALSE(center.registerHotkey(49, 2048, [] {}));
  EXPECT_TRUE(sink->contains(LogLevel::error, "hotkey handler install failed: -50"));
  EXPECT_FALSE(backend->registered);

  backend->installStatus = 0;
  // The platform takes unsigned 32-bit values, so -1 and 1 << 40 are refused before any cast could
  // turn them into another key.
  const int before = backend->registerCalls;
  EXPECT_FALSE(center.registerHotkey(-1, 2048, [] {}));
  EXPECT_FALSE(center.registerHotkey(49, 1LL << 40, [] {}));
  EXPECT_EQ(backend->registerCalls, before) << "out-of-range values never reach the platform";
  EXPECT_FALSE(backend->handlerInstalled());
}

TEST_F(HotKeyCenterTest, UnregisterStopsPresses) {
  center.registerHotkey(49, 2048, [this] { ++presses; });
  center.unregisterHotkey();
  EXPECT_FALSE(backend->registered);
  EXPECT_FALSE(backend->handlerInstalled());
  backend->press();
  EXPECT_EQ(presses, 0);
}

// The application's menu, named for the app in the mode it runs in, holds the quit alone, on Q.
TEST(MainMenuTest, AppMenuHoldsTheQuit) {
  struct Case {
    const char* mode;
    const char* menuTitle;
    const char* quitTitle;
  };
  const Case cases[] = {{"prod", "Quorvel", "退出 Quorvel"}, {"dev", "Quorvel Dev", "退出 Quorvel Dev"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The title is composed from the mode when the model is built, so the reader must be set
    // before mainMenuModel is called.
    AppMode::setInfoReader([&c] { return std::optional<std::string>(c.mode); });
    const MainMenuModel menu = mainMenuModel();
    EXPECT_EQ(menu.appMenuTitle, c.menuTitle);
    ASSERT_EQ(menu.appEntries.size(), 1u);
    EXPECT_EQ(menu.appEntries[0].title, c.quitTitle);
    EXPECT_EQ(menu.appEntries[0].action, MainMenuAction::quit);
    EXPECT_EQ(menu.appEntries[0].key, "q");
  }
  // The reader still refers to a row of the local table, so it is cleared before the table goes
  // away, which also restores dev mode for other tests.
  AppMode::setInfoReader(nullptr);
}

// Separators count as entries, so the seven include the one at index 2, and the positions after it
// are shifted by one.
TEST(MainMenuTest, EditMenuEntries) {
  auto menu = mainMenuModel();
  EXPECT_EQ(menu.editMenuTitle, "编辑");
  ASSERT_EQ(menu.editEntries.size(), 7u);
  EXPECT_EQ(menu.editEntries[0].title, "撤销");
  EXPECT_EQ(menu.editEntries[1].title, "重做");
  // Redo is on Z with shift held, so the flag must be set as well as the key.
  EXPECT_TRUE(menu.editEntries[1].shift);
  EXPECT_EQ(menu.editEntries[1].key, "z");
  EXPECT_TRUE(menu.editEntries[2].separator);
  EXPECT_EQ(menu.editEntries[4].title, "拷贝");
  EXPECT_EQ(menu.editEntries[6].title, "全选");
  EXPECT_EQ(menu.editEntries[6].key, "a");
}

}  // namespace
}  // namespace quorvel_app
