// Running dots on Linux: the applications the launcher has shown, matched against the process table.
#include <gtest/gtest.h>

#include "quorvel_app/launcher_views/shown_apps_running.hpp"
#include "quorvel_app/shell/testing/fake_clock.hpp"

namespace quorvel_app::launcher_views {
namespace {

// Holds a reference to the test's own vector, so changing that vector changes what the next list()
// reports. The vector must outlive this object.
class ScriptedProcesses : public kit::ProcessTable {
 public:
  explicit ScriptedProcesses(std::vector<kit::RunningProcess>& table) : table_(table) {}
  std::vector<kit::RunningProcess> list() override { return table_; }
  void terminate(int pid) override { terminated.push_back(pid); }
  std::vector<int> terminated;

 private:
  std::vector<kit::RunningProcess>& table_;
};

// The path goes into both subtitle and iconPath, so these tests do not tell which of the two is
// matched.
Item app(std::string key, std::string path) {
  Item item;
  item.key = std::move(key);
  item.kind = ItemKind::app;
  item.subtitle = path;
  item.iconPath = path;
  return item;
}

TEST(ShownAppsRunning, AShownApplicationWithAProcessInsideItsBundleIsRunning) {
  std::vector<kit::RunningProcess> table{{41, "/opt/Apps/Editor.app/Contents/MacOS/editor"}};
  testing::FakeClock clock;
  ShownAppsRunning running(std::make_unique<ScriptedProcesses>(table), clock);
  int changes = 0;
  running.setOnChange([&] { ++changes; });
  running.start();
  EXPECT_FALSE(running.isRunning("com.example.editor")) << "not shown yet";

  Item byPath = app("app:path:/opt/Apps/Other.app", "/opt/Apps/Other.app");
  Item command;
  command.key = "cmd:1";
  command.subtitle = "/opt/Apps/Editor.app";
  running.noteItems({app("app:com.example.editor", "/opt/Apps/Editor.app"), byPath, command});
  // The process table is read again as the clock advances, so noting the items is not enough by
  // itself. Several noted items still cause just one change callback.
  clock.advanceMs(2000);
  EXPECT_TRUE(running.isRunning("com.example.editor"));
  EXPECT_EQ(changes, 1);

  // Clears the list the fake reads from, as if the editor had quit. The next reading has to notice
  // and report a second change.
  table.clear();
  clock.advanceMs(2000);
  EXPECT_FALSE(running.isRunning("com.example.editor")) << "the process ended";
  EXPECT_EQ(changes, 2);
}

TEST(ShownAppsRunning, TheRememberedApplicationsStayBounded) {
  std::vector<kit::RunningProcess> table{{7, "/Apps/First.app/Contents/MacOS/first"}};
  testing::FakeClock clock;
  ShownAppsRunning running(std::make_unique<ScriptedProcesses>(table), clock);
  running.start();
  running.noteItems({app("app:first", "/Apps/First.app")});
  std::vector<Item> many;
  // With the first application this makes 2049, one past the limit. Its process is still in the
  // table, so only being forgotten can make it count as not running.
  for (int i = 0; i < 2048; ++i)
    many.push_back(app("app:id" + std::to_string(i), "/Apps/" + std::to_string(i) + ".app"));
  running.noteItems(many);
  clock.advanceMs(2000);
  EXPECT_FALSE(running.isRunning("first")) << "the application shown longest ago is forgotten past 2048";
}

}  // namespace
}  // namespace quorvel_app::launcher_views
