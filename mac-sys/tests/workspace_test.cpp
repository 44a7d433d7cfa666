/*
 * Tests opening, revealing and bundle lookup on a Linux desktop, with recording scripts in place
 * of xdg-open, gdbus and dbus-send. A script's exit status drives the result, and its log shows
 * which arguments arrived; a log that does not exist proves the tool never ran. Tests set the tool
 * paths first and build a new workspace after each change. The URL helpers are tested separately,
 * without any tool.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "quorvel_mac_sys/workspace.hpp"
#include "support/scratch.hpp"

namespace quorvel_mac_sys {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::ScratchDir;
using testing::write_script;

class LinuxDesktop : public ::testing::Test {
 protected:
  // A tool that records its arguments, one per line, into a file named after it.
  std::filesystem::path recorder(const std::string& name, int status) {
    // Appending lets one log collect several calls in order. Each argument gets its own line, so a
    // path with a space that was split in two would show up as two lines.
    return write_script(dir_ / name, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" +
                                         (dir_ / (name + ".log")).string() + "'\nexit " + std::to_string(status));
  }
  ScratchDir dir_;
  PlatformTools tools_;
};

TEST(AbsoluteUrl, AcceptsOnlySchemeAndUriCharacters) {
  for (const char* good :
       {"https://example.com/a?b=c#d", "mailto:a@b.c", "x-apple.systempreferences:com.apple", "https://x/%E4%B8%AD"}) {
    EXPECT_TRUE(is_absolute_url(good)) << good;
  }
  // The rejected forms include a scheme that is empty or starts with a digit, a raw space or
  // non-ASCII character, and a "%" without two hex digits after it.
  for (const char* bad : {"", "--version", "example.com", "https://x/a b", "https://x/%zz", "https://x/%4", "1http://x",
                          "https://x/中", ":nothing"}) {
    EXPECT_FALSE(is_absolute_url(bad)) << bad;
  }
}

// Each UTF-8 byte becomes one escape, so 北京 turns into six. A non-ASCII host and a tab are left as
// written, which makes the later check refuse them; text without a scheme comes back unchanged.
TEST(AbsoluteUrl, ChineseTextAndSpacesArePercentEncodedOutsideSchemeAndHost) {
  struct Case {
    const char* written;
    const char* encoded;
    bool accepted;
  };
  const Case cases[] = {
      {"https://zh.wikipedia.org/wiki/北京", "https://zh.wikipedia.org/wiki/%E5%8C%97%E4%BA%AC", true},
      {"https://example.com/a b?q=上海 天气#第 1 节",
       "https://example.com/a%20b?q=%E4%B8%8A%E6%B5%B7%20%E5%A4%A9%E6%B0%94#%E7%AC%AC%201%20%E8%8A%82", true},
      {"mailto:张三@example.com", "mailto:%E5%BC%A0%E4%B8%89@example.com", true},
      {"https://例子.测试/x", "https://例子.测试/x", false},
      {"https://x/a\tb", "https://x/a\tb", false},
      {"example.com/北京", "example.com/北京", false},
      {"--version", "--version", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encode_url_text(c.written), c.encoded) << c.written;
    EXPECT_EQ(is_absolute_url(encode_url_text(c.written)), c.accepted) << c.written;
  }
}

TEST_F(LinuxDesktop, OpensThroughXdgOpenUnderTheOpenRule) {
  tools_.xdg_open = recorder("xdg-open", 0);
  LinuxWorkspace workspace(tools_, nullptr);
  EXPECT_EQ(workspace.open_url("https://example.com"), OpenResult::opened);
  // Refused before any tool starts: the log read below has no line for it.
  EXPECT_EQ(workspace.open_url("--help"), OpenResult::malformed);
  EXPECT_EQ(workspace.open_url("https://zh.wikipedia.org/wiki/北京"), OpenResult::opened);
  // The file is never created; the answer follows from the exit status of xdg-open alone.
  EXPECT_EQ(workspace.open_file(dir_ / "a file"), OpenResult::opened);
  EXPECT_EQ(
      read_file(dir_ / "xdg-open.log"),
      "https://example.com\nhttps://zh.wikipedia.org/wiki/%E5%8C%97%E4%BA%AC\n" + (dir_ / "a file").string() + "\n");

  tools_.xdg_open = recorder("failing", 2);
  LinuxWorkspace failing(tools_, nullptr);
  EXPECT_EQ(failing.open_url("https://example.com"), OpenResult::refused);
  EXPECT_EQ(failing.open_file("/nowhere"), OpenResult::refused);

  // A tool that cannot be found is reported apart from one that ran and failed, which gives
  // refused.
  tools_.xdg_open = dir_ / "absent";
  LinuxWorkspace absent(tools_, nullptr);
  EXPECT_EQ(absent.open_url("https://example.com"), OpenResult::tool_missing);
  EXPECT_EQ(absent.open_file(dir_ / "a file"), OpenResult::tool_missing);
}

TEST_F(LinuxDesktop, AnApplicationBundleRunsItsExecutableInsteadOfShowingItsFolder) {
  tools_.xdg_open = recorder("xdg-open", 0);
  const auto bundle = dir_ / "Editor.app";
  std::filesystem::create_directories(bundle / "Contents/MacOS");
  write_script(bundle / "Contents/MacOS/editor", "echo started > '" + (dir_ / "started").string() + "'");
  // The third argument supplies the executable's name for a bundle, which is then looked for in
  // Contents/MacOS.
  LinuxWorkspace workspace(tools_, nullptr, [](const std::filesystem::path&) { return std::string("editor"); });
  EXPECT_EQ(workspace.open_file(bundle), OpenResult::opened);
  // Polls because open_file may return before the started program has written its marker.
  EXPECT_TRUE(testing::eventually([&] { return std::filesystem::exists(dir_ / "started"); }));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "xdg-open.log"));

  // No executable file of that name, one that may not run, or no name at all: the bundle does not open.
  std::filesystem::permissions(bundle / "Contents/MacOS/editor", std::filesystem::perms::owner_read);
  LinuxWorkspace not_runnable(tools_, nullptr, [](const std::filesystem::path&) { return std::string("editor"); });
  LinuxWorkspace missing(tools_, nullptr, [](const std::filesystem::path&) { return std::string("other"); });
  LinuxWorkspace unnamed(tools_, nullptr, [](const std::filesystem::path&) { return std::nullopt; });
  EXPECT_EQ(not_runnable.open_file(bundle), OpenResult::refused);
  EXPECT_EQ(missing.open_file(bundle), OpenResult::refused);
  EXPECT_EQ(unnamed.open_file(bundle), OpenResult::refused);
  // A bundle that cannot run is not handed to xdg-open as a substitute.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "xdg-open.log"));
}

// The order is gdbus, dbus-send, then xdg-open on the parent folder; a later step runs only when
// the earlier ones are missing or fail.
TEST_F(LinuxDesktop, RevealAsksTheFileManagerThenFallsBackToTheFolder) {
  tools_.gdbus = dir_ / "no-gdbus";
  tools_.dbus_send = recorder("dbus-send", 0);
  tools_.xdg_open = recorder("xdg-open", 0);
  LinuxWorkspace workspace(tools_, nullptr);
  // The comma must be sent as %2C because dbus-send separates array elements with commas; left
  // raw, this one path would arrive as two.
  EXPECT_EQ(workspace.reveal("/srv/a b/x,y.txt"), OpenResult::opened);
  EXPECT_EQ(read_file(dir_ / "dbus-send.log"),
            "--session\n--print-reply\n--dest=org.freedesktop.FileManager1\n--type=method_call\n"
            "/org/freedesktop/FileManager1\norg.freedesktop.FileManager1.ShowItems\n"
            "array:string:file:///srv/a%20b/x%2Cy.txt\nstring:\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "xdg-open.log"));

  tools_.gdbus = recorder("gdbus", 1);
  // A new name gives this recorder its own log, apart from that of the successful call above.
  tools_.dbus_send = recorder("dbus-send-failing", 1);
  LinuxWorkspace no_manager(tools_, nullptr);
  EXPECT_EQ(no_manager.reveal("/srv/a b/x.txt"), OpenResult::opened);
  EXPECT_NE(read_file(dir_ / "gdbus.log").find("['file:///srv/a%20b/x.txt']\n"), std::string::npos);
  // The fallback passes the folder as a plain path, not as a file URI.
  EXPECT_EQ(read_file(dir_ / "xdg-open.log"), "/srv/a b\n");
}

// Neither a file manager nor the folder's application took it: the reveal says so, and names a missing xdg-open.
TEST_F(LinuxDesktop, ARevealNothingTookIsRefused) {
  // All three tools run and fail, so the result comes from the last step, xdg-open on the folder.
  tools_.gdbus = recorder("gdbus", 1);
  tools_.dbus_send = recorder("dbus-send", 1);
  tools_.xdg_open = recorder("xdg-open", 3);
  EXPECT_EQ(LinuxWorkspace(tools_, nullptr).reveal("/srv/a b/x.txt"), OpenResult::refused);
  EXPECT_EQ(read_file(dir_ / "xdg-open.log"), "/srv/a b\n");

  tools_.xdg_open = dir_ / "no-xdg-open";
  EXPECT_EQ(LinuxWorkspace(tools_, nullptr).reveal("/srv/a b/x.txt"), OpenResult::tool_missing);
}

TEST_F(LinuxDesktop, BundleIdentifiersComeFromTheLookup) {
  LinuxWorkspace workspace(tools_, [](const std::string& id) -> std::optional<std::string> {
    if (id == "com.apple.Terminal") return "/System/Applications/Utilities/Terminal.app";
    return std::nullopt;
  });
  EXPECT_EQ(workspace.app_path_for_bundle_id("com.apple.Terminal"), "/System/Applications/Utilities/Terminal.app");
  EXPECT_EQ(workspace.app_path_for_bundle_id("com.example.none"), std::nullopt);
  // Without a lookup function every identifier is simply unknown; the null must not be called.
  EXPECT_EQ(LinuxWorkspace(tools_, nullptr).app_path_for_bundle_id("x"), std::nullopt);
}

}  // namespace
}  // namespace quorvel_mac_sys
