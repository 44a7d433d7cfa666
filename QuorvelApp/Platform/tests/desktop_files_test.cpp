// Key translation, desktop entries (login item, URL handler) and the log sink's lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "quorvel_app/platform/data_folder.hpp"
#include "quorvel_app/platform/desktop_entry.hpp"
#include "quorvel_app/platform/stderr_log_sink.hpp"
#include "quorvel_app/platform/url_handler_entry.hpp"
#include "quorvel_app/platform/x11_keys.hpp"
#include "quorvel_app/platform/xdg_login_item.hpp"

namespace quorvel_app::platform {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison, not as an exception.
std::string readFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(X11Keys, MacKeyCodesBecomeKeysyms) {
  const std::pair<int, std::uint32_t> cases[] = {{0, 'a'},      {16, 'y'},     {29, '0'},    {25, '9'},
                                                 {49, ' '},     {36, 0xff0d},  {53, 0xff1b}, {122, 0xffbe},
                                                 {111, 0xffc9}, {123, 0xff51}, {126, 0xff52}};
  for (const auto& [code, keysym] : cases) EXPECT_EQ(keysymForMacKeyCode(code), keysym) << code;
  // 52 lies within the range of the codes but has no entry in the table, and -1 lies outside it;
  // both must give nothing instead of a neighbouring key.
  EXPECT_EQ(keysymForMacKeyCode(52), std::nullopt);
  EXPECT_EQ(keysymForMacKeyCode(-1), std::nullopt);
}

TEST(X11Keys, CarbonMasksBecomeX11Modifiers) {
  // 0x1900 is 0x1000 + 0x800 + 0x100, one bit for each of the three modifiers.
  EXPECT_EQ(x11ModifiersForCarbonMask(0x1900), 4 | 8 | 64);  // ⌃⌥⌘: Control, Mod1, Mod4
  EXPECT_EQ(x11ModifiersForCarbonMask(0x800), 8);
  EXPECT_EQ(x11ModifiersForCarbonMask(0x200), 1);
  EXPECT_EQ(x11ModifiersForCarbonMask(0x0400 | 0x1), 0);  // other bits are ignored
}

TEST(X11Keys, EveryLockStateIsGrabbed) {
  // Base 8 combined with Caps Lock (2) and Num Lock (16): 8, 8 + 2, 8 + 16 and 8 + 2 + 16, in the
  // order the function builds them.
  EXPECT_EQ(lockVariants(8, 16), (std::vector<std::uint16_t>{8, 10, 24, 26}));
  EXPECT_EQ(lockVariants(8, 0), (std::vector<std::uint16_t>{8, 10}));
}

TEST(DesktopEntry, ExecArgumentsAreQuotedAndEscaped) {
  EXPECT_EQ(desktopExecArgument("/opt/Quorvel.app/Contents/MacOS/Quorvel"),
            "\"/opt/Quorvel.app/Contents/MacOS/Quorvel\"");
  EXPECT_EQ(desktopExecArgument("a b"), "\"a b\"");
  // A percent sign starts a field code in Exec lines, so a literal one is doubled.
  EXPECT_EQ(desktopExecArgument("100%"), "\"100%%\"");
  // Escaping happens twice: quoting puts a backslash before $, the backtick and the double quote,
  // and the string rules of desktop files then double that backslash. The file thus holds two
  // backslashes before each of these characters.
  EXPECT_EQ(desktopExecArgument("$HOME`x`\"q\""), "\"\\\\$HOME\\\\`x\\\\`\\\\\"q\\\\\"\"");
  // By the same two steps a single backslash becomes two, then four.
  EXPECT_EQ(desktopExecArgument("a\\b"), "\"a\\\\\\\\b\"");
}

TEST(UrlHandler, DeclaresTheSchemeAndStartsTheDefaultFolder) {
  const UrlHandlerEntry entry{.scheme = "quorvel-dev", .appName = "Quorvel Dev", .executable = "/x/Quorvel"};
  EXPECT_EQ(entry.text(),
            "[Desktop Entry]\nType=Application\nName=Quorvel Dev\nExec=\"/x/Quorvel\" %u\n"
            "MimeType=x-scheme-handler/quorvel-dev;\nNoDisplay=true\n");
  // The process id in the name keeps test runs at the same time out of each other's folder. The
  // folder does not exist yet, so install has to create it.
  const std::string folder = (fs::temp_directory_path() / ("quorvel-apps-" + std::to_string(::getpid()))).string();
  ASSERT_TRUE(entry.install(folder).has_value());
  EXPECT_EQ(readFile(folder + "/quorvel-dev.desktop"), entry.text());
  fs::remove_all(folder);
}

// A stand-in xdg-mime in `folder` that answers `current` to a query and records every call in calls.txt.
std::string fakeXdgMime(const std::string& folder, const std::string& current) {
  fs::create_directories(folder);
  const std::string tool = folder + "/xdg-mime";
  // The script appends each call's arguments as one line, so calls.txt shows both the number and
  // the order of calls. The closing exit 0 is needed because the test for "query" fails on the
  // other call and would otherwise become the exit status.
  std::ofstream(tool) << "#!/bin/sh\necho \"$@\" >> " << folder << "/calls.txt\n"
                      << "[ \"$1\" = query ] && echo " << current << "\nexit 0\n";
  // The execute permission is needed because findTool accepts only executable files. The returned
  // path holds a slash, so PATH is not searched.
  fs::permissions(tool, fs::perms::owner_all);
  return tool;
}

TEST(UrlHandler, BecomesTheDefaultHandlerUnlessItIsAlready) {
  const UrlHandlerEntry entry{.scheme = "quorvel-dev", .appName = "Quorvel Dev", .executable = "/x/Quorvel"};
  const std::string folder = (fs::temp_directory_path() / ("quorvel-xdg-mime-" + std::to_string(::getpid()))).string();
  // Another entry is the default here, so the query must be followed by the call that sets ours.
  ASSERT_TRUE(makeDefaultHandler(entry, fakeXdgMime(folder, "other.desktop")).has_value());
  EXPECT_EQ(readFile(folder + "/calls.txt"),
            "query default x-scheme-handler/quorvel-dev\ndefault quorvel-dev.desktop x-scheme-handler/quorvel-dev\n");
  // This also removes calls.txt, so the next case starts with an empty record.
  fs::remove_all(folder);

  // The script's echo ends with a newline, so this case also depends on the answer being trimmed
  // before it is compared.
  ASSERT_TRUE(makeDefaultHandler(entry, fakeXdgMime(folder, "quorvel-dev.desktop")).has_value());
  EXPECT_EQ(readFile(folder + "/calls.txt"), "query default x-scheme-handler/quorvel-dev\n");
  fs::remove_all(folder);

  EXPECT_TRUE(makeDefaultHandler(entry, folder + "/missing-tool").has_value());  // no tool: nothing to do
}

TEST(DataFolder, OnlyTheModesOwnFolderIsTheDefault) {
  // No folder given means the mode's own one.
  EXPECT_TRUE(isDefaultDataFolder("dev", std::nullopt, "/home/u"));
  EXPECT_TRUE(isDefaultDataFolder("dev", "/home/u/Library/Application Support/Quorvel-Dev/", "/home/u"));
  // The path is compared in normalised form, so the detour through x/.. and, in the case above,
  // the trailing slash make no difference.
  EXPECT_TRUE(isDefaultDataFolder("dev", "/home/u/x/../Library/Application Support/Quorvel-Dev", "/home/u"));
  // The folder is the dev mode's own, so for prod it is not the default.
  EXPECT_FALSE(isDefaultDataFolder("prod", "/home/u/Library/Application Support/Quorvel-Dev", "/home/u"));
  EXPECT_FALSE(isDefaultDataFolder("dev", "/tmp/test-data", "/home/u"));
}

TEST(LoginItem, AnInstanceOfAnotherDataFolderLeavesTheEntryAlone) {
  const std::string folder =
      (fs::temp_directory_path() / ("quorvel-autostart-other-" + std::to_string(::getpid()))).string();
  // The fourth argument is the refusal text, which setEnabled hands back as its error.
  XdgLoginItem item(folder + "/quorvel.desktop", "Quorvel", {"/x/Quorvel"}, "refused");
  const auto refused = item.setEnabled(true);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "refused");
  EXPECT_FALSE(fs::exists(folder + "/quorvel.desktop"));
  fs::create_directories(folder);
  // The entry is put there by hand, as if another instance had enabled it.
  std::ofstream(folder + "/quorvel.desktop") << "[Desktop Entry]\n";
  // Disabling must be refused as well, or this instance would delete an entry that is not its own.
  EXPECT_FALSE(item.setEnabled(false).has_value());
  EXPECT_TRUE(fs::exists(folder + "/quorvel.desktop"));
  // The status is still answered despite the refusal, and a file without a Hidden=true line counts
  // as enabled.
  EXPECT_EQ(item.status(), LoginItemStatus::enabled);
  fs::remove_all(folder);
}

TEST(LoginItem, AutostartEntryComesAndGoes) {
  const std::string folder = (fs::temp_directory_path() / ("quorvel-autostart-" + std::to_string(::getpid()))).string();
  XdgLoginItem item(folder + "/autostart/quorvel.desktop", "Quorvel", {"/x/Quorvel"});
  EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
  // The autostart folder does not exist yet, so enabling must create it too.
  ASSERT_TRUE(item.setEnabled(true).has_value());
  EXPECT_EQ(item.status(), LoginItemStatus::enabled);
  // The line break right after the closing quote shows that no field code follows, unlike in the
  // URL handler's entry.
  EXPECT_NE(readFile(folder + "/autostart/quorvel.desktop").find("Exec=\"/x/Quorvel\"\n"), std::string::npos);
  ASSERT_TRUE(item.setEnabled(false).has_value());
  EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
  EXPECT_TRUE(item.setEnabled(false).has_value());  // already gone
  fs::remove_all(folder);
}

TEST(LogSink, WarningsCarryTheErrorTypeAndLinesStayOneLine) {
  EXPECT_EQ(StderrLogSink::formatLine("org.q.dev", LogLevel::info, "ready"), "org.q.dev[app] info: ready\n");
  // The sink knows two types only: whatever is not info, warn included, is written as error. The
  // line break inside the message becomes a space, and the only one left is at the end.
  EXPECT_EQ(StderrLogSink::formatLine("org.q", LogLevel::warn, "a\nb"), "org.q[app] error: a b\n");
}

}  // namespace
}  // namespace quorvel_app::platform
