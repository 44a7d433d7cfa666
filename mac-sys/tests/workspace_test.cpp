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
    return write_script(dir_ / name, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" +
                                         (dir_ / (name + ".log")).string() + "'\nexit " + std::to_string(status));
  }
  ScratchDir dir_;
  PlatformTools tools_;
};

TEST(AbsoluteUrl, AcceptsOnlySchemeAndUriCharacters) {
  for (const char* good : {"https://example.com/a?b=c#d", "mailto:a@b.c", "x-apple.systempreferences:com.apple",
                           "https://x/%E4%B8%AD"}) {
    EXPECT_TRUE(is_absolute_url(good)) << good;
  }
  for (const char* bad : {"", "--version", "example.com", "https://x/a b", "https://x/%zz", "https://x/%4",
                          "1http://x", "https://x/中", ":nothing"}) {
    EXPECT_FALSE(is_absolute_url(bad)) << bad;
  }
}

TEST_F(LinuxDesktop, OpensThroughXdgOpenUnderTheOpenRule) {
  tools_.xdg_open = recorder("xdg-open", 0);
  LinuxWorkspace workspace(tools_, nullptr);
  EXPECT_EQ(workspace.open_url("https://example.com"), UrlOpenResult::opened);
  EXPECT_EQ(workspace.open_url("--help"), UrlOpenResult::malformed);
  EXPECT_TRUE(workspace.open_file(dir_ / "a file"));
  EXPECT_EQ(read_file(dir_ / "xdg-open.log"), "https://example.com\n" + (dir_ / "a file").string() + "\n");

  tools_.xdg_open = recorder("failing", 2);
  LinuxWorkspace failing(tools_, nullptr);
  EXPECT_EQ(failing.open_url("https://example.com"), UrlOpenResult::refused);
  EXPECT_FALSE(failing.open_file("/nowhere"));

  tools_.xdg_open = dir_ / "absent";
  LinuxWorkspace absent(tools_, nullptr);
  EXPECT_EQ(absent.open_url("https://example.com"), UrlOpenResult::refused);
}

TEST_F(LinuxDesktop, RevealAsksTheFileManagerThenFallsBackToTheFolder) {
  tools_.gdbus = dir_ / "no-gdbus";
  tools_.dbus_send = recorder("dbus-send", 0);
  tools_.xdg_open = recorder("xdg-open", 0);
  LinuxWorkspace workspace(tools_, nullptr);
  workspace.reveal("/srv/a b/x,y.txt");
  EXPECT_EQ(read_file(dir_ / "dbus-send.log"),
            "--session\n--print-reply\n--dest=org.freedesktop.FileManager1\n--type=method_call\n"
            "/org/freedesktop/FileManager1\norg.freedesktop.FileManager1.ShowItems\n"
            "array:string:file:///srv/a%20b/x%2Cy.txt\nstring:\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "xdg-open.log"));

  tools_.gdbus = recorder("gdbus", 1);
  tools_.dbus_send = recorder("dbus-send-failing", 1);
  LinuxWorkspace no_manager(tools_, nullptr);
  no_manager.reveal("/srv/a b/x.txt");
  EXPECT_NE(read_file(dir_ / "gdbus.log").find("['file:///srv/a%20b/x.txt']\n"), std::string::npos);
  EXPECT_EQ(read_file(dir_ / "xdg-open.log"), "/srv/a b\n");
}

TEST_F(LinuxDesktop, BundleIdentifiersComeFromTheLookup) {
  LinuxWorkspace workspace(tools_, [](const std::string& id) -> std::optional<std::string> {
    if (id == "com.apple.Terminal") return "/System/Applications/Utilities/Terminal.app";
    return std::nullopt;
  });
  EXPECT_EQ(workspace.app_path_for_bundle_id("com.apple.Terminal"), "/System/Applications/Utilities/Terminal.app");
  EXPECT_EQ(workspace.app_path_for_bundle_id("com.example.none"), std::nullopt);
  EXPECT_EQ(LinuxWorkspace(tools_, nullptr).app_path_for_bundle_id("x"), std::nullopt);
}

}  // namespace
}  // namespace quorvel_mac_sys
