/*
 * Runs the settings pane models over one scripted engine and checks what the user would see:
 * texts, toasts, failure messages and stored settings. An action becomes either an edit through
 * the shared store or a direct engine call. Exports, rescans and Alfred imports wait in hand-run
 * queues until drain(), which lets a test look at the busy state first. A scripted reply stays in
 * force until another replaces it, so it must be set before the action that reads it. The plain
 * text and grouping rules are tested without the fixture.
 */
#include "quorvel_app/review/testing/fake_desktop.hpp"
#include "quorvel_app/settings/apps_pane_model.hpp"
#include "quorvel_app/settings/data_pane_model.hpp"
#include "quorvel_app/settings/diagnose_model.hpp"
#include "quorvel_app/settings/general_pane_model.hpp"
#include "quorvel_app/settings/pane_rules.hpp"
#include "quorvel_app/shell/app_log.hpp"
#include "quorvel_app/shell/testing/recording_log_sink.hpp"
#include "support/settings_fixture.hpp"

namespace quorvel_app::settings {
namespace {

using nlohmann::json;

class PanesTest : public testing_support::SettingsFixture {
 protected:
  // The callback holds the fixture by raw pointer, so a pane must not show a toast after its test
  // has ended.
  Toast toast() {
    return [this](const std::string& text) { toasts.push_back(text); };
  }
  std::shared_ptr<quorvel_app::testing_support::FakeDesktop> desktop =
      std::make_shared<quorvel_app::testing_support::FakeDesktop>();
};

// ---- General ----

TEST_F(PanesTest, GeneralConflictsFollowTheHotkey) {
  // The answer depends on the hotkey in the request, so the test can tell whether the pane asks
  // again after each change: 0x100 has a conflict, 0x800 has none.
  fake.setHandler("hotkey.conflicts", [](const std::string& params) -> std::optional<std::string> {
    const bool cmdSpace = json::parse(params)["hotkey"]["modifiers"] == 0x100;
    const json list = cmdSpace ? json::array({{{"owner", "Spotlight"}, {"detail", "d"}}}) : json::array();
    return json{{"ok", true}, {"data", {{"conflicts", list}}}}.dump();
  });
  GeneralPaneModel pane(engine, store, loginItem, toast());
  pane.bind([](Settings& s) { s.hotkey = HotkeySpec{49, 0x100}; });
  EXPECT_EQ(toasts, std::vector<std::string>{"已保存"});
  // No reload is called between bind() and this check; a saved hotkey refreshes the conflicts by
  // itself.
  EXPECT_EQ(pane.conflictText(),
            "Spotlight 当前也使用 Super+Space。请在 系统设置 › 键盘 › 键盘快捷键中更换它的热键，或给 Quorvel Dev "
            "换一个热键。");
  pane.bind([](Settings& s) { s.hotkey = HotkeySpec{49, 0x800}; });
  EXPECT_EQ(pane.conflictText(), "");
}

TEST_F(PanesTest, GeneralRefusedBindingShowsNoToast) {
  refuseSettings("热键至少要包含 ⌘、⌃ 或 ⌥ 中的一个");
  GeneralPaneModel pane(engine, store, loginItem, toast());
  pane.bind([](Settings& s) { s.hotkey = HotkeySpec{49, 0x200}; });
  EXPECT_TRUE(toasts.empty());
  // The refused hotkey is not kept: the store still holds the default, 49 with 0x800.
  EXPECT_EQ(store->settings().hotkey, (HotkeySpec{49, 0x800}));
}

TEST_F(PanesTest, GeneralLoginItemWaitingForApprovalStoresFalse) {
  loginItem->statusAfterEnable = LoginItemStatus::requiresApproval;
  GeneralPaneModel pane(engine, store, loginItem, toast());
  pane.setLoginItem(true);
  // The toggle shows what the user asked for, while the stored setting shows what is in force. An
  // item waiting for approval is therefore on in the pane and false in the settings.
  EXPECT_TRUE(pane.loginToggleOn());
  EXPECT_EQ(pane.loginStatus(), LoginItemStatus::requiresApproval);
  EXPECT_FALSE(store->settings().launchAtLogin);
  EXPECT_TRUE(fake.callsOf("settings.set").empty());  // nothing to change: it was false already

  // The fake returns this error before it changes its status, so only the message reaches the
  // pane.
  loginItem->failWith = "不允许";
  pane.setLoginItem(false);
  EXPECT_EQ(pane.loginError(), "不允许");
}

TEST_F(PanesTest, GeneralLoginStatusIsSyncedIntoTheSettings) {
  // The item was enabled outside the pane while the settings still say false. appear() copies the
  // real status over, without a toast because the user did nothing.
  loginItem->current = LoginItemStatus::enabled;
  GeneralPaneModel pane(engine, store, loginItem, toast());
  pane.appear();
  EXPECT_TRUE(store->settings().launchAtLogin);
  EXPECT_TRUE(toasts.empty());
}

TEST_F(PanesTest, GeneralTerminalChoices) {
  GeneralPaneModel pane(engine, store, loginItem, toast());
  EXPECT_TRUE(pane.chooseTerminal("iterm"));
  EXPECT_EQ(store->settings().terminalApp, "com.googlecode.iterm2");
  // False means that no terminal was stored: "other" needs an app to be picked first, which
  // useTerminalApp() then receives.
  EXPECT_FALSE(pane.chooseTerminal("other"));
  // An empty choice stands for a cancelled pick and keeps the terminal chosen before.
  pane.useTerminalApp(std::nullopt);
  EXPECT_EQ(store->settings().terminalApp, "com.googlecode.iterm2");
  pane.useTerminalApp("org.gnome.Terminal");
  EXPECT_EQ(store->settings().terminalApp, "org.gnome.Terminal");
  // Only the two stored choices give a toast; "other" and the cancelled pick add none.
  EXPECT_EQ(toasts.size(), 2u);
  EXPECT_EQ(terminalChoiceKey(""), "terminal");
  EXPECT_EQ(terminalChoiceKey("com.apple.Terminal"), "terminal");
  // An id that is not one of the named choices falls under "other".
  EXPECT_EQ(terminalChoiceKey("org.gnome.Terminal"), "other");
}

// ---- Apps ----

class AppsPaneTest : public PanesTest {
 protected:
  // The replies come before load(), which reads all three. They cover both sides of each rule: a
  // built-in and an added folder, one present and one missing, a harmless and a dangerous system
  // item.
  AppsPaneTest() {
    fake.replyData("catalog.status",
                   {{"apps", 3},
                    {"roots",
                     {{{"path", "/Applications"}, {"exists", true}, {"builtin", true}, {"enabled", true}},
                      {{"path", "/opt/apps"}, {"exists", false}, {"builtin", false}, {"enabled", true}}}},
                    {"last_scan_ms", 1},
                    {"scanning", false}});
    fake.replyData("items.hidden", {{"items", {{{"key", "app:com.x"}, {"title", "X"}}}}});
    fake.replyData("system.items",
                   {{"items",
                     {{{"id", "sys.lock"}, {"title", "锁定"}, {"dangerous", false}, {"enabled", true}},
                      {{"id", "sys.shutdown"}, {"title", "关机"}, {"dangerous", true}, {"enabled", false}}}}});
    pane = AppsPaneModel::create(engine, store, toast(), std::nullopt, desktop, background());
    pane->load();
  }
  std::shared_ptr<AppsPaneModel> pane;
};

TEST_F(AppsPaneTest, LoadReadsTheThreeListsAndAFailedOneIsEmpty) {
  EXPECT_EQ(pane->roots().size(), 2u);
  EXPECT_EQ(pane->hidden().size(), 1u);
  EXPECT_EQ(pane->systemItems().size(), 2u);
  // The three lists are read independently. A failed read empties its own list instead of keeping
  // old rows, leaves the others filled and shows no failure.
  fake.replyError("items.hidden", "database", "数据库操作失败");
  pane->load();
  EXPECT_TRUE(pane->hidden().empty());
  EXPECT_EQ(pane->roots().size(), 2u);
  EXPECT_EQ(pane->failure(), std::nullopt);
}

TEST_F(AppsPaneTest, AddingAFolderAlreadyListedSendsNothing) {
  // The catalog already lists this folder, yet the first call is sent: the duplicate check looks
  // at the stored extra folders, which start empty. The second call finds it there and stops.
  pane->addRoot("/opt/apps");
  ASSERT_EQ(fake.callsOf("settings.set").size(), 1u);
  pane->addRoot("/opt/apps");
  EXPECT_EQ(fake.callsOf("settings.set").size(), 1u);
}

TEST_F(AppsPaneTest, PickFolderUsesThePanelAndCancelChangesNothing) {
  // The fake desktop has no folder choice yet, which acts as a cancelled panel: the question is
  // asked, but nothing is saved.
  pane->pickFolder();
  EXPECT_EQ(desktop->folderMessages, std::vector<std::string>{"选择要扫描应用的文件夹"});
  EXPECT_TRUE(fake.callsOf("settings.set").empty());
  desktop->folderChoice = "/srv/apps";
  pane->pickFolder();
  EXPECT_EQ(store->settings().extraScanRoots, std::vector<std::string>{"/srv/apps"});
}

TEST_F(AppsPaneTest, TheDebugFolderReplacesThePanelInDevelopment) {
  // With a debug folder given, pickFolder() takes it directly and the desktop panel is not opened.
  auto debug = AppsPaneModel::create(engine, store, toast(), "/tmp/picked", desktop, background());
  debug->pickFolder();
  EXPECT_TRUE(desktop->folderMessages.empty());
  EXPECT_EQ(store->settings().extraScanRoots, std::vector<std::string>{"/tmp/picked"});
}

TEST_F(AppsPaneTest, AStoreRefusalShowsAndTheNextSuccessClears) {
  // The pane shows the store's refusal text unchanged. The failure stays until a later save
  // succeeds, even when that save is about something else, as with the built-in folder below.
  refuseSettings("追加的扫描目录最多 20 个");
  pane->addRoot("/x21");
  EXPECT_EQ(pane->failure(), "追加的扫描目录最多 20 个");
  echoSettings();
  pane->setBuiltinRoot("/Applications", false);
  EXPECT_EQ(pane->failure(), std::nullopt);
  EXPECT_FALSE(pane->builtinRootOn("/Applications"));
}

TEST_F(AppsPaneTest, RescanReportsItsSummaryAndKeepsItOnAFailure) {
  fake.replyData("catalog.rescan", {{"apps", 40}, {"added", 2}, {"removed", 0}, {"ms", 15}});
  // The scan is only queued here, so scanning() is true until drain() runs the work and then its
  // delivery on the main queue.
  pane->rescan();
  EXPECT_TRUE(pane->scanning());
  drain();
  EXPECT_FALSE(pane->scanning());
  // The summary leaves out a count of zero: 2 added are named, 0 removed are not.
  EXPECT_EQ(pane->result(), "发现 40 个应用（新增 2）");
  // This answer is marked as a success but lacks the other counts, so it cannot be decoded. The
  // pane shows its fixed failure text and keeps the last good summary.
  fake.replyData("catalog.rescan", {{"apps", 40}});
  pane->rescan();
  drain();
  EXPECT_EQ(pane->failure(), "重新扫描失败");
  EXPECT_EQ(pane->result(), "发现 40 个应用（新增 2）");
}

TEST_F(AppsPaneTest, UnhideAndClearHabits) {
  fake.replyOk("items.unhide");
  pane->unhide("app:com.x");
  EXPECT_EQ(fake.callsOf("items.unhide").at(0).paramsJson(), (json{{"key", "app:com.x"}}));
  // Removing nothing is still a success, so the toast reports 0.
  fake.replyData("habits.clear", {{"removed", 0}});
  pane->clearHabits();
  EXPECT_EQ(toasts, (std::vector<std::string>{"已恢复，可以搜索到了", "已清除 0 条输入习惯"}));
  // Unlike an undecodable answer, an engine error brings its own text, and the pane shows that
  // text as it is.
  fake.replyError("habits.clear", "io", "无法先备份数据，输入习惯没有清除。请检查磁盘空间后重试");
  pane->clearHabits();
  EXPECT_EQ(pane->failure(), "无法先备份数据，输入习惯没有清除。请检查磁盘空间后重试");
}

TEST_F(AppsPaneTest, SystemItemSwitchesEditTheirList) {
  // Index 1 is the dangerous item, which is off unless listed, so switching it on adds its id to
  // the enabled list.
  pane->setSystemItem(pane->systemItems().at(1), true);
  EXPECT_EQ(store->settings().enabledDangerousSystemItems, std::vector<std::string>{"sys.shutdown"});
}

TEST(PaneRules, RootStatusLinesAndSystemItemGroups) {
  // The arguments are exists, built-in and enabled. A missing folder wins over the other two, so
  // even an enabled built-in one reads as missing.
  EXPECT_EQ(rootStatusLine(false, true, true), "目录不存在");
  EXPECT_EQ(rootStatusLine(true, true, false), "内置目录（已停用）");
  EXPECT_EQ(rootStatusLine(true, true, true), "内置目录");
  // The enabled flag matters only for built-in folders; an added one reads the same with it false.
  EXPECT_EQ(rootStatusLine(true, false, false), "自定义目录");
  EXPECT_EQ(systemItemGroup("sys.settings"), SystemItemGroup::panes);
  // Ids that open a settings page share a group, whether the main page or a single pane; sys.lock,
  // with the same "sys." start, is an action.
  EXPECT_EQ(systemItemGroup("sys.pane.display"), SystemItemGroup::panes);
  EXPECT_EQ(systemItemGroup("quorvel.settings"), SystemItemGroup::quorvel);
  EXPECT_EQ(systemItemGroup("sys.lock"), SystemItemGroup::actions);
  EXPECT_EQ(settingsPaneFrom("about"), SettingsPane::about);
  // Names match by exact case, and an unknown one gives nullopt instead of a default pane.
  EXPECT_EQ(settingsPaneFrom("About"), std::nullopt);
  EXPECT_EQ(shortcutRows().front().title, "打开选中的结果");
  EXPECT_EQ(shortcutRows().back().keys, "⌘W");
  // Linux has no Finder: the row names the desktop's file manager, as the launcher's action does.
  EXPECT_EQ(shortcutRows()[4].title, "在文件管理器中显示");
}

// ---- Diagnosis ----

TEST_F(PanesTest, DiagnoseRemediesAndTitles) {
  std::vector<std::string> done;
  // The three remedies are given by position: unhide a key, add a folder, rescan. Each writes its
  // name and argument into done, so a swapped pair would show.
  DiagnoseModel model(engine,
                      {[&](const std::string& k) { done.push_back("unhide " + k); },
                       [&](const std::string& f) { done.push_back("add " + f); }, [&] { done.push_back("rescan"); }});
  struct Case {
    json diagnosis;
    std::optional<std::string> title;
    std::string action;
  };
  // A remedy needs its data as well as its action name. The second case allows unhide but has no
  // match to take a key from, so it offers no title.
  const Case cases[] = {
      {{{"verdict", "hidden"},
        {"detail", "d"},
        {"actions", {"unhide"}},
        {"matches", {{{"key", "app:k"}, {"title", "K"}, {"path", "/p"}}}},
        {"folder", nullptr}},
       "取消隐藏",
       "unhide app:k"},
      {{{"verdict", "hidden"}, {"detail", "d"}, {"actions", {"unhide"}}, {"matches", json::array()}}, std::nullopt, ""},
      {{{"verdict", "outside_roots"},
        {"detail", "d"},
        {"actions", {"add_root"}},
        {"matches", json::array()},
        {"folder", "/srv"}},
       "添加此文件夹",
       "add /srv"},
      {{{"verdict", "not_found"}, {"detail", "d"}, {"actions", {"rescan"}}, {"matches", json::array()}},
       "立即重新扫描",
       "rescan"},
      {{{"verdict", "found"}, {"detail", "d"}, {"actions", json::array()}, {"matches", json::array()}},
       std::nullopt,
       ""},
  };
  for (const Case& c : cases) {
    fake.replyData("catalog.diagnose", c.diagnosis);
    done.clear();
    // Only the first dropped path is diagnosed; the request checked after the loop holds
    // /srv/X.app alone.
    model.handleDrop({"/srv/X.app", "/second.app"});
    EXPECT_EQ(model.actionTitle(), c.title);
    model.runAction();
    if (c.title) {
      EXPECT_EQ(done, std::vector<std::string>{c.action});
      // Running a remedy clears the diagnosis, because it describes the state before the remedy.
      EXPECT_FALSE(model.result());
    }
  }
  EXPECT_EQ(fake.callsOf("catalog.diagnose").at(0).paramsJson(), (json{{"path", "/srv/X.app"}}));
}

TEST_F(PanesTest, DiagnoseSendsTheNameAsTypedAndShowsRefusals) {
  DiagnoseModel model(engine, {});
  // Blank text turns the button off, but check() itself does not stop it. The query goes out
  // untrimmed and the refusal comes from the engine.
  model.setQuery(" \t ");
  EXPECT_FALSE(model.canCheck());
  fake.replyError("catalog.diagnose", "invalid_argument", "请输入应用名称或拖入一个应用");
  model.check();
  EXPECT_EQ(fake.callsOf("catalog.diagnose").at(0).paramsJson(), (json{{"query", " \t "}}));
  EXPECT_EQ(model.failure(), "请输入应用名称或拖入一个应用");
  // A drop without paths returns false, so the desktop can treat it as not accepted.
  EXPECT_FALSE(model.handleDrop({}));
}

// ---- Data ----

class DataPaneTest : public PanesTest {
 protected:
  std::shared_ptr<DataPaneModel> make(bool noOpen) {
    WindowContext context;
    context.engine = engine;
    context.settings = store;
    context.noOpen = noOpen;
    context.dataDir = "/data/Quorvel-Dev";
    context.desktop = desktop;
    // Stands in for the import window: it records the path and returns importError, where nullopt
    // means the file was opened.
    context.openImport = [this](const std::string& path) -> std::optional<EngineError> {
      imports.push_back(path);
      return importError;
    };
    return DataPaneModel::create(context, toast(), background());
  }
  std::vector<std::string> imports;
  std::optional<EngineError> importError;
};

TEST_F(DataPaneTest, ExportGuardsItsButtonAndToastsTheCount) {
  auto pane = make(true);
  fake.replyData("data.export", {{"count", 5}, {"json", "/e/commands.json"}});
  pane->exportCommands();
  EXPECT_TRUE(pane->exporting());
  // The first export is still queued, so this second press is ignored and one data.export call is
  // sent.
  pane->exportCommands();
  drain();
  EXPECT_EQ(fake.callsOf("data.export").size(), 1u);
  EXPECT_FALSE(pane->exporting());
  EXPECT_EQ(toasts, std::vector<std::string>{"已导出 5 条命令"});
  // The pane was made with noOpen, so the exported file is not shown in the file manager.
  EXPECT_TRUE(desktop->revealed.empty());
}

TEST_F(DataPaneTest, ImportFileCancelKeepsAnEarlierFailure) {
  auto pane = make(false);
  desktop->importChoice = "/x/commands.json";
  importError = EngineError{"invalid_argument", "没有要添加的项目", std::nullopt, {}};
  pane->importFile();
  EXPECT_EQ(pane->failure(), "没有要添加的项目");
  // A cancelled panel returns before any import starts, so it neither calls openImport nor clears
  // the message. The next file that opens does clear it.
  desktop->importChoice.reset();
  pane->importFile();
  EXPECT_EQ(pane->failure(), "没有要添加的项目");
  desktop->importChoice = "/x/quorvel.db";
  importError.reset();
  pane->importFile();
  EXPECT_EQ(pane->failure(), std::nullopt);
  EXPECT_EQ(imports, (std::vector<std::string>{"/x/commands.json", "/x/quorvel.db"}));
}

TEST_F(DataPaneTest, OpenDataFolderUnderNoOpenOnlyLogsAndToasts) {
  auto sink = std::make_shared<quorvel_app::testing::RecordingLogSink>();
  AppLog::shared().setSink(sink);
  make(true)->openDataFolder();
  // Under noOpen the desktop is not called, but the toast still appears, so the visible flow stays
  // the same.
  EXPECT_TRUE(sink->contains(LogLevel::info, "open data folder skipped (no-open)"));
  EXPECT_EQ(toasts, std::vector<std::string>{"已打开数据文件夹"});
  make(false)->openDataFolder();
  EXPECT_EQ(desktop->opened, std::vector<std::string>{"/data/Quorvel-Dev"});
  // EXPECT failures do not end a test, so this line is still reached and the shared log lets go of
  // the sink.
  AppLog::shared().setSink(nullptr);
}

// A data folder the desktop cannot open is said in the pane's failure bar, named as every failed open names it.
TEST_F(DataPaneTest, ADataFolderTheDesktopCannotOpenIsSaid) {
  auto pane = make(false);
  int changes = 0;
  pane->changed.connect([&] { ++changes; });
  pane->openDataFolder();
  EXPECT_EQ(pane->failure(), std::nullopt);
  desktop->folderOpens = false;
  pane->openDataFolder();
  EXPECT_EQ(pane->failure(), "无法打开“Quorvel-Dev”");
  // Two opens give one signal: the successful one changes nothing in the pane, and only the
  // failure is announced.
  EXPECT_EQ(changes, 1);
  // A slash at the end is ignored, so the name is the last real folder and not an empty text.
  EXPECT_EQ(cannotOpenFolderText("/data/Quorvel/"), "无法打开“Quorvel”");
}

TEST_F(DataPaneTest, AlfredStatusTextAndImport) {
  auto pane = make(false);
  // Before the first detection the text is empty, which differs from the text for Alfred not being
  // found.
  EXPECT_EQ(pane->alfredStatusText(), "");
  fake.replyData("alfred.detect", {{"found", false}, {"habits", 0}, {"hotkey", nullptr}});
  pane->detectAlfred();
  EXPECT_EQ(pane->alfredStatusText(), "没有检测到 Alfred");
  EXPECT_FALSE(pane->canImportAlfred());
  fake.replyData("alfred.detect", {{"found", true}, {"habits", 12}, {"hotkey", "⌥Space"}});
  pane->detectAlfred();
  EXPECT_EQ(pane->alfredStatusText(), "检测到 Alfred，有 12 条学习记录（只读取，不会修改 Alfred）");
  fake.replyData("alfred.import_habits", {{"imported", 0}, {"skipped", 1}});
  pane->importAlfredHabits();
  // A running import turns the button off until drain() delivers the result.
  EXPECT_FALSE(pane->canImportAlfred());
  drain();
  EXPECT_EQ(toasts, std::vector<std::string>{"已导入 0 条输入习惯"});
  // A count sent as text cannot be decoded, so the pane falls back to its fixed message, as the
  // rescan does.
  fake.replyData("alfred.import_habits", {{"imported", "x"}});
  pane->importAlfredHabits();
  drain();
  EXPECT_EQ(pane->failure(), "导入没有完成");
}

}  // namespace
}  // namespace quorvel_app::settings
