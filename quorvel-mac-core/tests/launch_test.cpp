/*
 * Turns commands, applications, system items and shortcuts into launch plans and compares them
 * with the expected JSON or fields; no plan is carried out here. The fixture points the
 * environment at fresh folders, since planning expands `~` and may write a shortcut's input to a
 * file. That file's whole life is followed too: where it is made, who may read it, and how it is
 * removed after a delay, at close or at the next open. Applications are found through a lookup
 * function, so the tests need none installed.
 */
#include "launch/launch.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "search_fixtures.hpp"
#include "support/print_error.hpp"
#include "support/temp_dir.hpp"

namespace quorvel_mac_core::launch {
namespace {

namespace fs = std::filesystem;
namespace sys = quorvel_mac_sys;
using command_type::Binding;
using command_type::BindingRole;
using command_type::CommandType;
using quorvel_mac_core::testing::make_command;

// HOME, TMPDIR and XDG_RUNTIME_DIR pointed at fresh folders for the length of a test.
class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The values are copied into strings because a later `setenv` may make the pointer from
    // `getenv` invalid. An unset variable is kept as `nullopt`, so that it can be unset again
    // rather than left empty.
    saved_home_ = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
    saved_tmp_ = std::getenv("TMPDIR") ? std::optional<std::string>(std::getenv("TMPDIR")) : std::nullopt;
    saved_runtime_ =
        std::getenv("XDG_RUNTIME_DIR") ? std::optional<std::string>(std::getenv("XDG_RUNTIME_DIR")) : std::nullopt;
    ::setenv("HOME", home_.path().c_str(), 1);
    ::setenv("TMPDIR", tmp_.path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    // A real folder stands in for the application, so a command whose target is
    // `~/Apps/Editor.app` finds it on disk and needs no lookup.
    fs::create_directory(home_.path() / "Apps");
    fs::create_directory(home_.path() / "Apps" / "Editor.app");
  }
  // This runs before the `TempDir` members are destroyed, so the environment no longer names the
  // folders when they go.
  void TearDown() override {
    restore("HOME", saved_home_);
    restore("TMPDIR", saved_tmp_);
    restore("XDG_RUNTIME_DIR", saved_runtime_);
  }
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::string home() const { return home_.path().string(); }

  testing::TempDir home_;
  testing::TempDir tmp_;
  testing::TempDir runtime_;
  std::optional<std::string> saved_home_, saved_tmp_, saved_runtime_;
};

// The returned function holds its own copy of the map and may outlive the argument. An unknown id
// gives `nullopt`, which stands for an application that is not installed.
AppLookup lookup_table(std::map<std::string, std::string> known) {
  return [known](const std::string& id) -> std::optional<std::string> {
    auto it = known.find(id);
    if (it == known.end()) return std::nullopt;
    return it->second;
  };
}

// An error becomes text as well, so a plan that fails shows its cause in the comparison instead of
// being dereferenced.
std::string line_of(const Result<LaunchPlan>& plan) {
  if (!plan) return "error: " + plan.error().to_json().dump();
  return plan_line("k", *plan);
}

TEST_F(LaunchTest, OnePlanPerCommandType) {
  const std::string editor = home() + "/Apps/Editor.app";
  const auto lookup = lookup_table({{"com.example.editor", editor}, {"com.example.iterm", "/Apps/iTerm.app"}});
  // Blanks around the program and the working folder must go before `~` is expanded. The
  // environment is given as Z, A and expected as A, Z, because the JSON output sorts its keys.
  auto program = make_command(7, "p", "Prog", CommandType::program, " ~/bin/tool ", {"-v"});
  program.command.working_dir = " ~/work ";
  program.command.env = {{"Z", "1"}, {"A", "2"}};

  struct Case {
    command_type::CommandDto command;
    std::vector<std::string> args;
    std::string line;
  };
  // For an application, the target on disk is opened as a plain path when there are no arguments.
  // In the second case the target is gone, so the binding's id leads to the editor, and the stored
  // `--new` comes before the typed `a.txt`. A web search joins its words with spaces and then
  // encodes them, so `a b`, `c/d` and `中` make one query. The terminal takes the text after `-c`
  // as its script and ignores typed words, and a blank typed word gives a shortcut no input.
  const std::vector<Case> table = {
      {make_command(1, "e", "Editor", CommandType::app, "~/Apps/Editor.app"),
       {},
       R"({"key":"k","plan":{"path":")" + editor +
           R"(","type":"open_path"}})"
           "\n"},
      {make_command(2, "e", "Editor", CommandType::app, "/moved/away.app", {"--new"},
                    Binding{BindingRole::app, "com.example.editor"}),
       {"a.txt"},
       R"({"key":"k","plan":{"app":")" + editor +
           R"(","args":["--new","a.txt"],"type":"open_app"}})"
           "\n"},
      {make_command(3, "d", "Docs", CommandType::path, " ~//Documents "),
       {"ignored"},
       R"({"key":"k","plan":{"path":")" + home() +
           R"(/Documents","type":"open_path"}})"
           "\n"},
      {make_command(4, "u", "Site", CommandType::url, " https://example.com/a "),
       {},
       R"({"key":"k","plan":{"type":"open_url","url":"https://example.com/a"}})"
       "\n"},
      {make_command(5, "w", "Wiki", CommandType::web_search, "https://w.example/?q={query}"),
       {"a b", "c/d", "中"},
       R"({"key":"k","plan":{"type":"open_url","url":"https://w.example/?q=a%20b%20c%2Fd%20%E4%B8%AD"}})"
       "\n"},
      {make_command(6, "o", "Open", CommandType::open_with, "~/file.txt", {},
                    Binding{BindingRole::open_with, "com.example.editor"}),
       {},
       R"({"key":"k","plan":{"app":")" + editor + R"(","target":")" + home() +
           R"(/file.txt","type":"open_with"}})"
           "\n"},
      {program,
       {"x y"},
       R"({"key":"k","plan":{"args":["-v","x y"],"cwd":")" + home() + R"(/work","env":{"A":"2","Z":"1"},"program":")" +
           home() +
           R"(/bin/tool","type":"spawn"}})"
           "\n"},
      {make_command(8, "p", "Prog", CommandType::program, "/usr/bin/env"),
       {},
       R"({"key":"k","plan":{"args":[],"cwd":null,"env":{},"program":"/usr/bin/env","type":"spawn"}})"
       "\n"},
      {make_command(9, "t", "Term", CommandType::terminal, "", {"-c", "ls -la"},
                    Binding{BindingRole::in_terminal, "com.example.iterm"}),
       {"dropped"},
       R"({"key":"k","plan":{"script":"ls -la","terminal_app":"/Apps/iTerm.app","type":"terminal"}})"
       "\n"},
      {make_command(10, "s", "Short", CommandType::shortcut, "unused", {"run", "Resize"}),
       {" "},
       R"({"key":"k","plan":{"args":["run","Resize"],"cwd":null,"env":{},"program":"/usr/bin/shortcuts","type":"spawn"}})"
       "\n"},
  };
  for (const Case& c : table) {
    EXPECT_EQ(line_of(plan_for_command(c.command, c.args, lookup)), c.line) << c.command.command.id;
  }
}

TEST_F(LaunchTest, MissingApplicationsAndTerminalsAreNamed) {
  const auto none = lookup_table({});
  struct Case {
    command_type::CommandDto command;
    std::string message;
  };
  // The name in the message is the title without outer blanks; when nothing is left of it, the
  // short name `ed` is used. A missing terminal is named by its bundle id.
  const std::vector<Case> table = {
      {make_command(1, "ed", " Editor ", CommandType::app, "/gone/Editor.app", {}, Binding{BindingRole::app, "com.x"}),
       "找不到应用“Editor”，它可能已被删除或移动。可以编辑这条命令修改目标。"},
      {make_command(2, "ed", "  ", CommandType::app, "/gone/Editor.app"),
       "找不到应用“ed”，它可能已被删除或移动。可以编辑这条命令修改目标。"},
      {make_command(3, "ow", "Report", CommandType::open_with, "/tmp/r.pdf"),
       "找不到用来打开“Report”的应用，它可能已被删除。可以编辑这条命令重新选择打开方式。"},
      {make_command(4, "t", "T", CommandType::terminal, "", {"-c", "ls"},
                    Binding{BindingRole::in_terminal, "com.x.term"}),
       "找不到终端应用“com.x.term”，可以在命令里换一个终端"},
  };
  for (const Case& c : table) {
    auto plan = plan_for_command(c.command, {}, none);
    ASSERT_FALSE(plan) << c.command.command.id;
    EXPECT_EQ(plan.error().code, ErrorCode::not_found);
    EXPECT_EQ(plan.error().message, c.message);
  }
  // Without a binding the terminal is Terminal itself, found through the lookup.
  auto plan = plan_for_command(make_command(5, "t", "T", CommandType::terminal, "", {"-c", "ls"}), {},
                               lookup_table({{"com.apple.Terminal", "/Apps/Terminal.app"}}));
  ASSERT_TRUE(plan);
  EXPECT_EQ(std::get<sys::TerminalPlan>(*plan).terminal_app, "/Apps/Terminal.app");
}

TEST_F(LaunchTest, OnePlanPerItemKind) {
  catalog::AppEntry app;
  app.path = "/Applications/Mail.app";
  EXPECT_EQ(plan_line("app:com.apple.mail", plan_for_app(app)),
            R"({"key":"app:com.apple.mail","plan":{"path":"/Applications/Mail.app","type":"open_path"}})"
            "\n");

  system_items::SystemItem item;
  // `~` is expanded in arguments that start with `~/`, and repeated slashes after it are dropped:
  // `~//etc` gives `/Users/kim/etc`. A lone `~` and the program path stay as they are. The home
  // comes from the parameter, not from the environment.
  item.action = system_items::SpawnAction{"~/bin/x", {"~/Downloads", "~", "~//etc", "-a"}};
  auto spawn = plan_for_system(item, "/Users/kim");
  ASSERT_TRUE(spawn);
  EXPECT_EQ(
      plan_json(*spawn).dump(),
      R"({"args":["/Users/kim/Downloads","~","/Users/kim/etc","-a"],"cwd":null,"env":{},"program":"~/bin/x","type":"spawn"})");
  item.action = system_items::OpenUrlAction{"x-apple.systempreferences:"};
  EXPECT_EQ(plan_json(*plan_for_system(item, "/Users/kim")).dump(),
            R"({"type":"open_url","url":"x-apple.systempreferences:"})");
  // An internal action has nothing to launch, so no plan comes back for it.
  item.action = system_items::InternalAction{"settings"};
  EXPECT_FALSE(plan_for_system(item, "/Users/kim"));

  // Empty input adds neither `-i` nor a file, so the arguments end after the shortcut's name.
  auto shortcut = plan_for_shortcut("Resize Image", "");
  ASSERT_TRUE(shortcut);
  EXPECT_EQ(plan_json(*shortcut).dump(),
            R"({"args":["run","Resize Image"],"cwd":null,"env":{},"program":"/usr/bin/shortcuts","type":"spawn"})");
}

TEST_F(LaunchTest, ShortcutInputGoesThroughAPrivateFileThatIsCleanedUp) {
  auto plan = plan_for_shortcut("Translate", "  hello world ");
  ASSERT_TRUE(plan);
  const auto& spawn = std::get<sys::SpawnPlan>(*plan);
  // The four arguments are `run`, the name, `-i` and the path of the file. The count is asserted
  // first, because the lines below index into the list.
  ASSERT_EQ(spawn.args.size(), 4u);
  EXPECT_EQ(spawn.args[2], "-i");
  const fs::path file = spawn.args[3];
  EXPECT_EQ(file.parent_path(), runtime_.path() / "quorvel-shortcut-input");
  struct stat folder {};
  ASSERT_EQ(::stat(file.parent_path().c_str(), &folder), 0);
  // The folder is closed to other users and the file can be read and written by its owner alone,
  // as it holds what the user typed. The text is kept exactly, with its outer blanks.
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_TRUE(file.filename().string().starts_with("quorvel-shortcut-input-"));
  EXPECT_EQ(testing::read_text(file), "  hello world ");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(shortcut_input_of(*plan), file);

  // Two plans never share a file.
  auto other = plan_for_shortcut("Translate", "  hello world ");
  ASSERT_TRUE(other);
  EXPECT_NE(shortcut_input_of(*other), file);

  // Removal happens in the background even with no delay, so the test polls for up to ten seconds.
  // The path comes from the plan's arguments, which is why it can still be asked for once the file
  // is gone.
  schedule_input_cleanup(*plan, std::chrono::milliseconds(0));
  schedule_input_cleanup(*other, std::chrono::milliseconds(0));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((fs::exists(file) || fs::exists(*shortcut_input_of(*other))) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(*shortcut_input_of(*other)));
}

TEST_F(LaunchTest, ShortcutInputFileFailureIsAnIoError) {
  ::setenv("XDG_RUNTIME_DIR", (tmp_.path() / "missing").c_str(), 1);
  auto plan = plan_for_shortcut("Translate", "text");
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error(), CoreError::make(ErrorCode::io, "无法为快捷指令准备输入内容，请检查磁盘空间后重试"));
}

TEST_F(LaunchTest, WithoutARuntimeFolderInputGoesToAFolderOfTheUserThatOthersCannotEnter) {
  ::unsetenv("XDG_RUNTIME_DIR");
  // The fallback lies in `TMPDIR`, which users may share, so the folder's name carries the user
  // id.
  const fs::path folder = tmp_.path() / ("quorvel-shortcut-input-" + std::to_string(::getuid()));
  auto plan = plan_for_shortcut("Translate", "text");
  ASSERT_TRUE(plan);
  EXPECT_EQ(shortcut_input_of(*plan)->parent_path(), folder);
  // A folder others can enter is not used.
  fs::remove_all(folder);
  fs::create_directory(folder);
  // The folder has the expected name but mode 0777. Planning must refuse it rather than write the
  // user's text where others could reach it.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
  EXPECT_FALSE(plan_for_shortcut("Translate", "text"));
}

TEST_F(LaunchTest, PendingInputIsRemovedAtCloseAndLeftoversAtOpen) {
  auto pending_plan = plan_for_shortcut("Translate", "secret words");
  ASSERT_TRUE(pending_plan);
  const fs::path pending_file = *shortcut_input_of(*pending_plan);
  // The hour's delay cannot pass during the test, so the file is gone only if closing removes
  // inputs that still wait for their turn.
  schedule_input_cleanup(*pending_plan, std::chrono::hours(1));
  remove_pending_inputs();
  EXPECT_FALSE(fs::exists(pending_file));

  // Neither plan is scheduled for cleanup, as after a run that ended early: the leftovers must be
  // found by looking in the folder.
  auto old_plan = plan_for_shortcut("Translate", "typed last run");
  auto new_plan = plan_for_shortcut("Translate", "typed just now");
  ASSERT_TRUE(old_plan && new_plan);
  const fs::path old_file = *shortcut_input_of(*old_plan);
  const fs::path new_file = *shortcut_input_of(*new_plan);
  const fs::path unrelated = shortcut_input_folder() / "notes.txt";
  std::ofstream(unrelated) << "x";
  // Both files are set back 61 seconds, but only the one with the input prefix goes. The fresh
  // input stays because a shortcut may still be about to read it.
  for (const fs::path& file : {old_file, unrelated}) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(61));
  }
  remove_stale_inputs();
  EXPECT_FALSE(fs::exists(old_file));
  EXPECT_TRUE(fs::exists(new_file));
  EXPECT_TRUE(fs::exists(unrelated));
}

TEST_F(LaunchTest, OnlyShortcutInputFilesInTheTemporaryFolderAreCleanedUp) {
  const std::string tmp = shortcut_input_folder().string();
  // None of these files is created, so the answer rests on the plan alone. Cleanup deletes what
  // this check returns, hence one case for each condition: the input folder, the name prefix, a
  // value after `-i`, the shortcuts program and a spawn plan.
  const std::vector<std::pair<LaunchPlan, bool>> table = {
      {sys::SpawnPlan{"/usr/bin/shortcuts", {"run", "x", "-i", tmp + "/quorvel-shortcut-input-1.txt"}, {}, {}}, true},
      {sys::SpawnPlan{"/usr/bin/shortcuts", {"run", "x", "-i", "/etc/quorvel-shortcut-input-1.txt"}, {}, {}}, false},
      {sys::SpawnPlan{"/usr/bin/shortcuts", {"run", "x", "-i", tmp + "/passwd"}, {}, {}}, false},
      {sys::SpawnPlan{"/usr/bin/shortcuts", {"run", "x", "-i"}, {}, {}}, false},
      {sys::SpawnPlan{"/bin/rm", {"-i", tmp + "/quorvel-shortcut-input-1.txt"}, {}, {}}, false},
      {sys::OpenPathPlan{tmp + "/quorvel-shortcut-input-1.txt"}, false},
  };
  for (const auto& [plan, has_file] : table) {
    EXPECT_EQ(shortcut_input_of(plan).has_value(), has_file) << plan_json(plan).dump();
  }
}

TEST_F(LaunchTest, UrlTemplatesAndHomeExpansion) {
  // Every placeholder is filled. Letters and `-_.~` stay, while space, `+` and `&` become `%20`,
  // `%2B` and `%26`, so typed text cannot start a new query parameter.
  EXPECT_EQ(url_with_query("https://s.example/?q={query}&again={query}", "A-Z_.~ +&"),
            "https://s.example/?q=A-Z_.~%20%2B%26&again=A-Z_.~%20%2B%26");
  EXPECT_EQ(url_with_query("https://s.example/?q={query}", ""), "https://s.example/?q=");
  EXPECT_EQ(url_with_query("https://s.example/", "x y"), "https://s.example/");

  EXPECT_EQ(expand_home("~"), home_.path());
  EXPECT_EQ(expand_home("~/a/b"), home_.path() / "a/b");
  EXPECT_EQ(expand_home("~///a"), home_.path() / "a");
  // Another user's home is not looked up, so `~user` stays literal; so does `~/a` once `HOME` is
  // unset.
  EXPECT_EQ(expand_home("~user/a"), fs::path("~user/a"));
  EXPECT_EQ(expand_home("/abs"), fs::path("/abs"));
  ::unsetenv("HOME");
  EXPECT_EQ(expand_home("~/a"), fs::path("~/a"));
}

}  // namespace
}  // namespace quorvel_mac_core::launch
