/*
 * Runs the tool-backed lists of the platform against small shell scripts, then tests the path
 * filter and the mount flags directly. Scripts check their own arguments and exit with 3 on a
 * mismatch, so a wrong command line shows up as an empty list. Other tests cover failure,
 * deadlines and what a child process inherits, the last by changing signal and descriptor state of
 * the test process itself.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "quorvel_mac_sys/platform.hpp"
#include "support/scratch.hpp"

namespace quorvel_mac_sys {
namespace {

using namespace std::chrono_literals;
using testing::ScratchDir;
using testing::write_script;

class ToolLists : public ::testing::Test {
 protected:
  // The failing cases include hanging tools, so they get a short deadline; the others the real one.
  MacPlatform platform_with(const std::filesystem::path& shortcuts, std::chrono::milliseconds wait = 5s) {
    // One script stands in for both tools; the method a test calls decides which role it plays.
    PlatformTools tools;
    tools.shortcuts = shortcuts;
    tools.mdfind = shortcuts;
    tools.list_wait = wait;
    return MacPlatform(tools, nullptr);
  }
  ScratchDir dir_;
};

TEST_F(ToolLists, ShortcutsKeepsTheFirst300NamesAndSkipsBlankLines) {
  // The script prints two blank lines and then 350 names such as " name 1\r\n". Trimming must take
  // off the leading space and the carriage return, and the cap must drop names 301 to 350.
  const auto tool = write_script(dir_ / "shortcuts",
                                 "[ \"$1\" = list ] || exit 3\n"
                                 "printf '\\n  \\r\\n'\n"
                                 "i=1; while [ $i -le 350 ]; do printf ' name %d\\r\\n' $i; i=$((i+1)); done");
  const auto names = platform_with(tool).shortcut_names();
  ASSERT_EQ(names.size(), 300u);
  EXPECT_EQ(names.front(), "name 1");
  EXPECT_EQ(names.back(), "name 300");
}

TEST_F(ToolLists, SpotlightAsksForApplicationBundlesOutsideTheHomeRoots) {
  const auto tool = write_script(dir_ / "mdfind",
                                 "[ \"$1\" = \"kMDItemContentType == 'com.apple.application-bundle'\" ] || exit 3\n"
                                 "printf '%s/Applications/Mine.app\\n/opt/Foo.app\\n' \"$HOME\"");
  const char* saved = std::getenv("HOME");
  const std::string home = saved ? saved : "";
  // Set before the call because the script prints a path below $HOME, which the result must leave
  // out as a default application folder.
  setenv("HOME", "/Users/me", 1);
  const auto paths = platform_with(tool).spotlight_app_paths();
  if (saved) setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(paths, std::vector<std::filesystem::path>{"/opt/Foo.app"});
}

TEST_F(ToolLists, FailedToolsGiveEmptyLists) {
  // Most cases print Alpha before going wrong, so an empty list proves that partial output is
  // thrown away. Octal 377 is the byte FF, which UTF-8 never contains. The script that closes its
  // output shows that end of file is not enough: the deadline must also cover waiting for the
  // exit.
  struct Case {
    const char* label;
    const char* body;
  } cases[] = {
      {"non-zero exit", "echo Alpha; exit 1"},
      {"invalid UTF-8", "printf 'Alpha\\377\\n'"},
      {"hangs with output open", "echo Alpha; exec sleep 30"},
      {"closes output, then hangs", "echo Alpha; exec >&-; exec sleep 30"},
      {"output beyond the cap", "head -c 17000000 /dev/zero | tr '\\0' a"},
  };
  for (const auto& c : cases) {
    const auto tool = write_script(dir_ / "tool", c.body);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(platform_with(tool, 1500ms).shortcut_names().empty()) << c.label;
    // 20 s lies below the 30 s sleep, so waiting a hanging tool out would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << c.label;
  }
  EXPECT_TRUE(platform_with(dir_ / "missing").shortcut_names().empty());
}

TEST_F(ToolLists, HangingToolIsKilledAndReaped) {
  const auto pid_file = dir_ / "pid";
  // exec keeps the process id, so the number written by the shell is also that of the sleep that
  // replaces it.
  const auto tool = write_script(dir_ / "tool", "echo $$ > '" + pid_file.string() + "'; exec sleep 30");
  EXPECT_EQ(run_with_timeout(tool, "x", 2000ms), std::nullopt);
  const std::string written = testing::read_file(pid_file);
  ASSERT_FALSE(written.empty());
  // Signal 0 only probes for the process; a child killed but not waited for would remain as a
  // zombie and still answer.
  const pid_t pid = std::stoi(written);
  // Reaped: the pid is no child of ours any more, and nothing answers on it.
  EXPECT_NE(kill(pid, 0), 0);
}

TEST_F(ToolLists, ChildrenGetOnlyStandardStreamsAndDefaultSignals) {
  // dup2 leaves close-on-exec off, so 57 would reach the child unless the launcher closes it.
  const int leaked = dup2(STDERR_FILENO, 57);  // deliberately inheritable
  ASSERT_EQ(leaked, 57);
  // Ignored signals and the blocked mask both survive exec, so SIGUSR1 and SIGUSR2 each test one
  // thing the launcher must reset.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved {};
  sigaction(SIGUSR1, &ignore, &saved);
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &block, &old);

  const auto fds = run_with_timeout(write_script(dir_ / "fds", "exec ls /proc/self/fd"), "x");
  const auto sig = run_with_timeout(write_script(dir_ / "sig", "exec grep -E '^Sig(Blk|Ign)' /proc/self/status"), "x");

  // Restored ahead of the assertions, since a failing ASSERT returns at once and would leave this
  // state to later tests.
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  sigaction(SIGUSR1, &saved, nullptr);
  close(leaked);

  ASSERT_TRUE(fds.has_value());
  EXPECT_EQ(fds->find("57"), std::string::npos) << *fds;
  ASSERT_TRUE(sig.has_value());
  EXPECT_EQ(*sig, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

TEST(SpotlightFilter, KeepsOnlyTopLevelBundlesOutsideSystemAndDefaultRoots) {
  const std::string output =
      "/Applications/Safari.app\n"
      "/Users/me/Applications/Mine.app\n"
      "/System/Applications/Notes.app\n"
      "/Library/Apple/System/Thing.app\n"
      "/opt/tools/Foo.app\n"
      "  /opt/tools/Bar.APP  \n"
      "/opt/tools/Foo.app/Contents/Helper.app\n"
      "/opt/tools/readme.txt\n"
      "relative/Thing.app\n"
      "/Applications2/Edge.app\n";
  const auto kept = filter_spotlight_paths(output, "/Users/me");
  const std::vector<std::filesystem::path> expected = {"/opt/tools/Foo.app", "/opt/tools/Bar.APP",
                                                       "/Applications2/Edge.app"};
  EXPECT_EQ(kept, expected);
}

TEST(SpotlightFilter, KeepsTheFirst500) {
  std::string output;
  for (int i = 0; i < 600; ++i) output += "/opt/a/App" + std::to_string(i) + ".app\n";
  const auto kept = filter_spotlight_paths(output, "/home/x");
  ASSERT_EQ(kept.size(), 500u);
  // Numbering starts at 0, so the 500th entry is App499.
  EXPECT_EQ(kept.back(), "/opt/a/App499.app");
}

TEST(MountFlags, LocalFoldersCarryTheLocalBitAndBadPathsNothing) {
  ScratchDir dir;
  const auto flags = mount_flags(dir.path().string());
  ASSERT_TRUE(flags.has_value());
  EXPECT_NE(*flags & mount_local_flag, 0u);
  // The explicit length keeps the NUL in the string. Cut at that NUL, the path would name the
  // existing folder and succeed, so an empty result shows it is rejected.
  EXPECT_EQ(mount_flags(dir.path().string() + std::string("\0x", 2)), std::nullopt);
  EXPECT_EQ(mount_flags((dir / "missing").string()), std::nullopt);
}

}  // namespace
}  // namespace quorvel_mac_sys
