// The Apps pane's lists follow the engine and the settings through every change: after a folder is added or removed
// (one named with the characters a hand-made key would join on), every switch and status line says what the
// settings and the catalogue say; a list whose entries change in what they name is built anew, not kept.
#include "support/settings_view_fixture.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "quorvel_app/screenshot_testing/screenshot.hpp"

namespace quorvel_app::settings_views {
namespace {

using settings::SettingsPane;

const std::string kOddFolder = "/home/li/应用: | = ; !";

struct BuiltinRoot {
  const char* path;
  bool exists;
};
// The built-in folders as the engine lists them: one there, one missing, one there but switched off at the start.
const BuiltinRoot kBuiltins[] = {
    {"/Applications", true}, {"/System/Applications", false}, {"/Network/Applications", true}};

class AppsPaneRegionsTest : public SettingsWindowsTest {
 protected:
  AppsPaneRegionsTest() {
    json initial = defaultSettings();
    initial["disabled_builtin_roots"] = {"/Network/Applications"};
    initial["extra_scan_roots"] = {"/opt/apps"};
    stored = initial;
    fake.replyData("settings.get", initial);
    fake.setHandler("settings.set", [this](const std::string& params) -> std::optional<std::string> {
      stored = json::parse(params).at("settings");
      return json{{"ok", true}, {"data", stored}}.dump();
    });
    // The catalogue's folders follow the stored settings, as the engine's do.
    fake.setHandler("catalog.status", [this](const std::string&) -> std::optional<std::string> {
      json roots = json::array();
      const auto& disabled = stored.at("disabled_builtin_roots");
      for (const BuiltinRoot& root : kBuiltins) {
        const bool off = std::find(disabled.begin(), disabled.end(), root.path) != disabled.end();
        roots.push_back({{"path", root.path}, {"exists", root.exists}, {"builtin", true}, {"enabled", !off}});
      }
      for (const auto& path : stored.at("extra_scan_roots"))
        roots.push_back({{"path", path}, {"exists", path != "/opt/apps"}, {"builtin", false}, {"enabled", true}});
      return json{{"ok", true}, {"data", {{"apps", 3}, {"roots", roots}, {"last_scan_ms", 1}, {"scanning", false}}}}
          .dump();
    });
    context->settings = settings::SettingsStore::create(engine);
    context->debugPickFolder = kOddFolder;
  }

  // Each row of "扫描目录" as the pane shows it, against what the settings and the catalogue say.
  void expectRootsAsStored(SettingsView& view, const std::vector<std::string>& extras) {
    std::vector<std::pair<std::string, bool>> rows;  // path, built-in
    for (const BuiltinRoot& root : kBuiltins) rows.emplace_back(root.path, true);
    for (const std::string& path : extras) rows.emplace_back(path, false);
    const auto& disabled = stored.at("disabled_builtin_roots");
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto& [path, builtin] = rows[i];
      SCOPED_TRACE(path);
      const std::string index = std::to_string(i);
      auto* status = find<QLabel>(view, "settings.roots.status." + index);
      ASSERT_NE(status, nullptr);
      EXPECT_TRUE(status->isVisibleTo(&view));
      const bool off = builtin && std::find(disabled.begin(), disabled.end(), path) != disabled.end();
      const bool exists = path != "/System/Applications" && path != "/opt/apps";
      const char* line = !exists ? "目录不存在" : !builtin ? "自定义目录" : off ? "内置目录（已停用）" : "内置目录";
      EXPECT_EQ(status->text().toStdString(), line);
      auto* toggle = find<QAbstractButton>(view, "settings.roots.toggle." + index);
      auto* remove = find<QPushButton>(view, "settings.roots.remove." + index);
      if (builtin) {
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->isChecked(), !off);
        EXPECT_EQ(remove, nullptr);
      } else {
        EXPECT_EQ(toggle, nullptr);
        EXPECT_NE(remove, nullptr);
      }
    }
    EXPECT_EQ(find<QWidget>(view, "settings.roots.row." + std::to_string(rows.size())), nullptr) << "a row too many";
  }

  json stored;
};

TEST_F(AppsPaneRegionsTest, AfterAddingAndRemovingAFolderEverySwitchAndStatusLineIsTheStoredOne) {
  auto view = open();
  view->select(SettingsPane::apps);
  settle();
  expectRootsAsStored(*view, {"/opt/apps"});

  find<QPushButton>(*view, "settings.roots.add")->click();
  settle();
  ASSERT_EQ(stored.at("extra_scan_roots"), json::array({"/opt/apps", kOddFolder}));
  expectRootsAsStored(*view, {"/opt/apps", kOddFolder});
  screenshot_testing::saveScreenshot(*view, "windows/settings-apps-after-add");

  // The switch of a built-in folder still turns it off, and only it.
  find<QAbstractButton>(*view, "settings.roots.toggle.0")->click();
  settle();
  EXPECT_EQ(stored.at("disabled_builtin_roots"), json::array({"/Network/Applications", "/Applications"}));
  expectRootsAsStored(*view, {"/opt/apps", kOddFolder});

  find<QPushButton>(*view, "settings.roots.remove.3")->click();
  settle();
  ASSERT_EQ(stored.at("extra_scan_roots"), json::array({kOddFolder}));
  expectRootsAsStored(*view, {kOddFolder});

  find<QPushButton>(*view, "settings.roots.remove.3")->click();
  settle();
  ASSERT_EQ(stored.at("extra_scan_roots"), json::array());
  expectRootsAsStored(*view, {});
  screenshot_testing::saveScreenshot(*view, "windows/settings-apps-after-remove");
}

// Two lists that name different things are different lists, whatever characters their names hold: the rows are
// built anew and each control acts on what it now shows.
TEST_F(SettingsWindowsTest, ListsThatDifferOnlyWhereAJoinedKeyWouldNotAreBuiltAnew) {
  struct Case {
    const char* name;
    const char* call;
    json before;
    json after;
    const char* control;     // the control that acts on the entry shown now
    const char* shown;       // what the control's row must hold
    const char* effectCall;  // what the control sends
    json effect;             // the parameters it must send
  };
  const std::vector<Case> cases{
      {"hidden entries",
       "items.hidden",
       {{"items", {{{"key", "app:a=b"}, {"title", "c"}}}}},
       {{"items", {{{"key", "app:a"}, {"title", "b=c"}}}}},
       "settings.hidden.restore.0",
       "b=c",
       "items.unhide",
       {{"key", "app:a"}}},
      {"system items",
       "system.items",
       {{"items", {{{"id", "sys.lock"}, {"title", "锁屏!"}, {"dangerous", false}, {"enabled", true}}}}},
       {{"items", {{{"id", "sys.lock"}, {"title", "锁屏"}, {"dangerous", true}, {"enabled", true}}}}},
       "settings.systemItems.sys.lock",
       "执行前会确认",
       "settings.set",
       nullptr},
      {"scan folders",
       "catalog.status",
       {{"apps", 0},
        {"roots", {{{"path", "/a:builtin"}, {"exists", true}, {"builtin", false}, {"enabled", true}}}},
        {"last_scan_ms", 1},
        {"scanning", false}},
       {{"apps", 0},
        {"roots", {{{"path", "/a"}, {"exists", true}, {"builtin", true}, {"enabled", true}}}},
        {"last_scan_ms", 1},
        {"scanning", false}},
       "settings.roots.toggle.0",
       "内置目录",
       "settings.set",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.replyData(c.call, c.before);
    auto view = open();
    view->select(SettingsPane::apps);
    settle();
    // A change of the settings reloads the lists in the pane that shows them.
    fake.replyData(c.call, c.after);
    context->settings->setAutoCheckUpdates(!context->settings->settings().autoCheckUpdates.value_or(false));
    settle();
    auto* control = find<QAbstractButton>(*view, c.control);
    ASSERT_NE(control, nullptr);
    QWidget* row = control->parentWidget();
    std::set<std::string> texts;
    for (QLabel* label : row->findChildren<QLabel*>()) texts.insert(label->text().toStdString());
    EXPECT_TRUE(texts.contains(c.shown)) << "the row still shows the list before the change";
    const std::size_t before = fake.callsOf(c.effectCall).size();
    control->click();
    settle();
    ASSERT_GT(fake.callsOf(c.effectCall).size(), before);
    if (!c.effect.is_null()) {
      EXPECT_EQ(fake.callsOf(c.effectCall).back().paramsJson(), c.effect);
    }
  }
}

}  // namespace
}  // namespace quorvel_app::settings_views
