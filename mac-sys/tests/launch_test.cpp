/*
 * Checks how launch plans become tool arguments, workspace calls and error texts. The fixture
 * replaces the open tool with small shell scripts in a scratch folder that record their arguments,
 * and stands a recording fake in for the desktop. Tests change the tools or the fake's answers and
 * then build a platform, so the order of those steps matters. The last two tests work on the file
 * helpers directly and check modes, fresh names and refusal to overwrite.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "quorvel_mac_sys/platform.hpp"
#include "support/scratch.hpp"

namespace quorvel_mac_sys {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::read_file;
using testing::ScratchDir;
using testing::write_script;

// A workspace that records what it was asked and answers as told.
class FakeWorkspace : public Workspace {
 public:
  // The answers start as success, so a test sets only the one it wants to fail.
  OpenResult url_result = OpenResult::opened;
  OpenResult file_result = OpenResult::opened;
  OpenResult reveal_result = OpenResult::opened;
  // Filled in call order, with a prefix for the kind of request. Bundle id lookups are not
  // recorded.
  std::vector<std::string> calls;
  OpenResult open_url(const std::string& url) override {
    calls.push_back("url " + url);
    return url_result;
  }
  OpenResult open_file(const std::filesystem::path& path) override {
    calls.push_back("file " + path.string());
    return file_result;
  }
  OpenResult reveal(const std::filesystem::path& path) override {
    calls.push_back("reveal " + path.string());
    return reveal_result;
  }
  std::optional<std::string> app_path_for_bundle_id(const std::string& id) override {
    if (id == "com.example.known") return "/Applications/Known.app";
    return std::nullopt;
  }
};

// Redirects TMPDIR to the scratch folder for the length of a test. The variable belongs to the
// whole process, so the destructor must put it back.
class Launching : public ::testing::Test {
 protected:
  Launching() : workspace_(std::make_shared<FakeWorkspace>()) {
    tools_.open_wait = 3s;  // generous: only the hanging tool waits this long
    // An unset TMPDIR is remembered as an empty string, which the destructor turns back into
    // unset.
    saved_tmpdir_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", dir_.path().c_str(), 1);
  }
  ~Launching() override {
    if (saved_tmpdir_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", saved_tmpdir_.c_str(), 1);
    }
  }
  // An open tool that writes each argument on its own line to `args`, then runs `tail`.
  void open_tool(const std::string& tail) {
    // The redirection truncates `args`, so it holds only the latest run. It is written before
    // `tail`, so it is there even when the tool then fails or hangs.
    tools_.open = write_script(
        dir_ / "open", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + (dir_ / "args").string() + "'\n" + tail);
  }
  // Built anew on each call so that changes to `tools_` between calls take effect, while the
  // shared fake keeps gathering calls.
  MacPlatform platform() { return MacPlatform(tools_, workspace_); }

  ScratchDir dir_;
  PlatformTools tools_;
  std::shared_ptr<FakeWorkspace> workspace_;
  std::string saved_tmpdir_;
};

TEST(OpenArgs, ArgsMarkerOnlyWithArguments) {
  // An empty argument list must not leave a bare --args behind. "a b" stays one element, since no
  // shell splits it.
  EXPECT_EQ(open_command_args(OpenAppPlan{"/Applications/Foo.app", {}}),
            (std::vector<std::string>{"-a", "/Applications/Foo.app"}));
  EXPECT_EQ(open_command_args(OpenAppPlan{"/Applications/Foo.app", {"a b", "--x"}}),
            (std::vector<std::string>{"-a", "/Applications/Foo.app", "--args", "a b", "--x"}));
  EXPECT_EQ(open_command_args(OpenWithPlan{"/Applications/Preview.app", "/tmp/a.pdf"}),
            (std::vector<std::string>{"-a", "/Applications/Preview.app", "/tmp/a.pdf"}));
  // A URL has no form for the open tool, because it goes through the workspace.
  EXPECT_EQ(open_command_args(OpenUrlPlan{"https://example.com"}), std::nullopt);
}

TEST(DisplayName, UsesStemThenNameThenWholePath) {
  EXPECT_EQ(plan_display_name("/Applications/Safari.app"), "Safari");
  EXPECT_EQ(plan_display_name("/usr/bin/shortcuts"), "shortcuts");
  // The root has neither a stem nor a file name, so only the whole path is left to show.
  EXPECT_EQ(plan_display_name("/"), "/");
}

TEST_F(Launching, OpenToolOutcomes) {
  const OpenWithPlan plan{"/Applications/Preview.app", "/tmp/报告.pdf"};
  open_tool("exit 0");
  EXPECT_TRUE(platform().open(plan).has_value());
  // Read without polling: the call waits for a tool that ends in time, so the file is complete.
  EXPECT_EQ(read_file(dir_ / "args"), "-a\n/Applications/Preview.app\n/tmp/报告.pdf\n");

  open_tool("exit 1");
  // The message names both the application and the document by stem, so "报告.pdf" appears as "报告".
  EXPECT_EQ(platform().open(plan).error(), (LaunchError{LaunchErrorCode::io, "无法用“Preview”打开“报告”"}));

  // The tool sleeps 20 s against a wait of 3 s, so this step takes about 3 s. exec makes the sleep
  // replace the shell, leaving one process.
  open_tool("exec sleep 20");  // still running when the wait ends: accepted
  EXPECT_TRUE(platform().open(OpenAppPlan{"/Applications/Foo.app", {}}).has_value());

  tools_.open = dir_ / "absent";
  EXPECT_EQ(platform().open(OpenAppPlan{"/Applications/Foo.app", {"x"}}).error(),
            (LaunchError{LaunchErrorCode::io, "无法打开“Foo”：找不到打开工具“" + (dir_ / "absent").string() + "”"}));
}

TEST_F(Launching, AMissingXdgOpenIsNamedInTheFailure) {
  // Must be set before the workspace is built, because its constructor takes the tools by value.
  // The platform gets the same tools and can name the missing path.
  tools_.xdg_open = dir_ / "absent";
  const std::string missing = "：找不到打开工具“" + (dir_ / "absent").string() + "”";
  const auto desktop = std::make_shared<LinuxWorkspace>(tools_, nullptr);
  const MacPlatform linux_platform(tools_, desktop);
  EXPECT_EQ(linux_platform.open(OpenUrlPlan{"https://example.com"}).error(),
            (LaunchError{LaunchErrorCode::io, "无法打开“https://example.com”" + missing}));
  // A URL is shown whole in the message, a path only by its stem.
  EXPECT_EQ(linux_platform.open(OpenPathPlan{dir_ / "报告.pdf"}).error(),
            (LaunchError{LaunchErrorCode::io, "无法打开“报告”" + missing}));
}

TEST_F(Launching, UrlAndPathGoThroughTheWorkspace) {
  // The fake does not judge the text; this checks that a malformed answer becomes invalid_argument
  // with a sentence that does not name the URL.
  workspace_->url_result = OpenResult::malformed;
  EXPECT_EQ(platform().open(OpenUrlPlan{"not a url"}).error(),
            (LaunchError{LaunchErrorCode::invalid_argument, "网址格式不正确"}));
  workspace_->url_result = OpenResult::refused;
  EXPECT_EQ(platform().open(OpenUrlPlan{"x-unknown:1"}).error(),
            (LaunchError{LaunchErrorCode::io, "无法打开“x-unknown:1”"}));
  workspace_->file_result = OpenResult::refused;
  EXPECT_EQ(platform().open(OpenPathPlan{"/Applications/Safari.app"}).error(),
            (LaunchError{LaunchErrorCode::io, "无法打开“Safari”"}));
  EXPECT_TRUE(platform().reveal("/nowhere/x").has_value());
  EXPECT_EQ(platform().app_path_for_bundle_id("com.example.known"), "/Applications/Known.app");
  EXPECT_EQ(platform().app_path_for_bundle_id("com.example.none"), std::nullopt);
  // The application path appears as a "file" call, so opening a path goes to the workspace even
  // for an application. The two lookups leave no entry.
  EXPECT_EQ(workspace_->calls, (std::vector<std::string>{"url not a url", "url x-unknown:1",
                                                         "file /Applications/Safari.app", "reveal /nowhere/x"}));
}

// A reveal the desktop cannot do fails as a launch of the same path does.
TEST_F(Launching, ARevealTheDesktopCannotDoFailsAsTheLaunchDoes) {
  workspace_->reveal_result = OpenResult::refused;
  EXPECT_EQ(platform().reveal("/srv/项目/报告.pdf").error(), (LaunchError{LaunchErrorCode::io, "无法打开“报告”"}));
  EXPECT_EQ(platform().reveal("/Applications/Safari.app").error(),
            (LaunchError{LaunchErrorCode::io, "无法打开“Safari”"}));
  workspace_->file_result = OpenResult::refused;
  // The two errors are compared with each other, so a change to the wording of only one of them
  // fails here.
  EXPECT_EQ(platform().open(OpenPathPlan{"/srv/项目/报告.pdf"}).error(),
            platform().reveal("/srv/项目/报告.pdf").error());

  // The fake never runs this tool; the path is set only because the message has to name it.
  tools_.xdg_open = dir_ / "absent";
  workspace_->reveal_result = OpenResult::tool_missing;
  EXPECT_EQ(platform().reveal("/srv/x.txt").error(),
            (LaunchError{LaunchErrorCode::io, "无法打开“x”：找不到打开工具“" + (dir_ / "absent").string() + "”"}));
}

TEST_F(Launching, SpawnRunsDetachedWithEnvironmentAndFolder) {
  const auto out = dir_ / "out";
  // Written under a temporary name and then renamed, so the file is complete as soon as it exists
  // under its final name. The exit status 4 is there to be ignored.
  const auto program =
      write_script(dir_ / "prog", "printf '%s|%s|%s|%s' \"$(pwd)\" \"$QV_A\" \"$HOME\" \"$1\" > '" + out.string() +
                                      ".tmp'; mv '" + out.string() + ".tmp' '" + out.string() + "'; exit 4");
  ASSERT_EQ(mkdir((dir_ / "work").c_str(), 0700), 0);
  // HOME replaces an inherited value while QV_A is the test's own, and "one two" must arrive as a
  // single argument.
  SpawnPlan plan{program, {"one two"}, dir_ / "work", {{"QV_A", "set"}, {"HOME", "/override"}}};
  ASSERT_TRUE(platform().open(plan).has_value());  // its exit status does not matter
  // The launch does not wait for the program to finish, so its output has to be polled for.
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(out); }));
  EXPECT_EQ(read_file(out), (dir_ / "work").string() + "|set|/override|one two");
}

TEST_F(Launching, SpawnFailuresNameTheProgram) {
  EXPECT_EQ(platform().open(SpawnPlan{dir_ / "nope.sh", {}, std::nullopt, {}}).error(),
            (LaunchError{LaunchErrorCode::io, "无法运行“nope”：权限不足或文件不存在"}));
  const auto program = write_script(dir_ / "ok", "exit 0");
  // The program itself is fine here, so the failure comes from the working folder.
  EXPECT_FALSE(platform().open(SpawnPlan{program, {}, dir_ / "missing-folder", {}}).has_value());
  // The explicit length keeps the NUL inside the string. An argv entry ends at its first NUL, so
  // the child would see only "a"; the launch must fail instead.
  EXPECT_FALSE(platform().open(SpawnPlan{program, {std::string("a\0b", 3)}, std::nullopt, {}}).has_value());
}

TEST_F(Launching, TerminalWritesAFreshPrivateCommandFileAndRemovesIt) {
  const auto copy = dir_ / "copy";
  // The third argument is the command file, after -a and the application. The tool copies it while
  // it runs, because the original is removed later.
  open_tool("cp \"$3\" '" + copy.string() + "'");
  // Leaves the tool time to make its copy, yet ends soon enough for the test to wait for the
  // removal.
  tools_.command_file_lifetime = 3s;
  ASSERT_TRUE(platform().open(TerminalPlan{"echo hi", "/Applications/iTerm.app"}).has_value());
  // The -l makes zsh a login shell, so the command runs with the user's login settings.
  EXPECT_EQ(read_file(copy), "#!/bin/zsh -l\necho hi\n");
  const auto lines = read_file(dir_ / "args");
  const std::string head = "-a\n/Applications/iTerm.app\n" + dir_.path().string() + "/quorvel-";
  ASSERT_TRUE(lines.starts_with(head)) << lines;
  // The name is "quorvel-", 16 lowercase hex digits and ".command"; the digits are checked only
  // for their alphabet, since they differ from run to run.
  const std::string digits = lines.substr(head.size(), 16);
  EXPECT_EQ(digits.find_first_not_of("0123456789abcdef"), std::string::npos) << lines;
  EXPECT_EQ(lines.substr(head.size() + 16), ".command\n") << lines;
  const std::size_t start = std::string("-a\n/Applications/iTerm.app\n").size();
  // The final -1 drops the newline that the recording script adds after the last argument.
  const std::filesystem::path file = lines.substr(start, lines.size() - start - 1);
  EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(file); }));

  open_tool("exit 2");
  EXPECT_EQ(platform().open(TerminalPlan{"x", "/Applications/iTerm.app"}).error(),
            (LaunchError{LaunchErrorCode::io, "无法用“iTerm”运行终端命令"}));

  // The tool still exits with 2, yet the script file message is expected, so a failure to write
  // the file must be reported ahead of any result from the tool.
  setenv("TMPDIR", (dir_ / "missing").c_str(), 1);
  EXPECT_EQ(platform().open(TerminalPlan{"x", "/Applications/iTerm.app"}).error(),
            (LaunchError{LaunchErrorCode::io, "无法为终端命令准备脚本文件，请检查磁盘空间后重试"}));
}

TEST(CommandFiles, ExecutableOnlyByOwnerWhateverTheUmask) {
  ScratchDir dir;
  // This mask takes away the owner's execute bit and everything for group and others. A file
  // merely created with mode 0700 would end up as 0600, so the 0700 expected below shows that the
  // mask does not decide.
  const mode_t saved = umask(0177);
  const auto first = write_command_file(dir.path(), "a");
  const auto second = write_command_file(dir.path(), "a");
  // Restored before the assertions, because a failed ASSERT leaves the test at once and the mask
  // applies to the whole process.
  umask(saved);
  ASSERT_TRUE(first && second);
  // The same folder and the same text must still give two separate files.
  EXPECT_NE(*first, *second);
  struct stat info {};
  ASSERT_EQ(stat(first->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST(PrivateFiles, NeverReplaceOrFollowWhatIsThere) {
  ScratchDir dir;
  const auto target = dir / "victim";
  { std::ofstream(target) << "keep"; }
  // The link points at an existing file, so a write that followed it would replace "keep".
  ASSERT_EQ(symlink(target.c_str(), (dir / "link").c_str()), 0);
  EXPECT_FALSE(write_new_private_file(dir / "link", "evil", 0600).has_value());
  EXPECT_FALSE(write_new_private_file(target, "evil", 0600).has_value());
  // Shows that neither refused call touched the file before failing.
  EXPECT_EQ(read_file(target), "keep");
  ASSERT_TRUE(write_new_private_file(dir / "fresh", "data", 0600).has_value());
  struct stat info {};
  ASSERT_EQ(stat((dir / "fresh").c_str(), &info), 0);
  // The mask 07777 includes the set-id and sticky bits, so none of those may be set either.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(read_file(dir / "fresh"), "data");
}

}  // namespace
}  // namespace quorvel_mac_sys
