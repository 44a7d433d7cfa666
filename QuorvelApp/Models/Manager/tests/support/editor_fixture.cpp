/*
 * Builds the surroundings a model test starts from, with default replies so that a model can load
 * without further scripting. The queues, fakes and notification centre handed out by services()
 * are the same objects the test holds, so it can steer and inspect them.
 */
#include "support/editor_fixture.hpp"

#include "quorvel_app/shell/settings.hpp"

namespace quorvel_app::manager::testing {

EditorFixture::EditorFixture()
    : mainQueue(std::make_shared<quorvel_app::testing::ManualMainQueue>()),
      workQueue(std::make_shared<quorvel_app::testing::ManualWorkQueue>()),
      clock(std::make_shared<quorvel_app::testing::FakeClock>()),
      apps(std::make_shared<FakeAppLookup>()),
      picker(std::make_shared<FakeFilePicker>()) {
  // Opened in the body because it needs the main queue created above.
  engine = fake.open(mainQueue);
  Settings settings;
  settings.terminalApp = "com.example.Term";
  fake.replyData("settings.get", settings.toJson());
  fake.replyData("account.state", {{"entry", {{"text", "未登录"}, {"tone", "neutral"}, {"email", ""}}}});
  library({});
}

void EditorFixture::settle() {
  // Repeats until a pass runs nothing in either queue, since a background task may post an answer
  // and handling that answer may queue more work.
  while (workQueue->runAll() + mainQueue->runAll() > 0) {
  }
}

EditorServices EditorFixture::services() {
  return EditorServices{engine, mainQueue, workQueue, clock, apps, picker, &center};
}

nlohmann::json EditorFixture::command(std::int64_t id, const std::string& alias, const std::string& type,
                                      const std::string& target) {
  // Empty lists and objects are spelled out because empty braces would become null in this JSON
  // library.
  return {{"id", id},
          {"alias", alias},
          {"extra_aliases", nlohmann::json::array()},
          {"category", ""},
          {"title", ""},
          {"target", target},
          {"kind", "open"},
          {"args", nlohmann::json::array()},
          {"working_dir", ""},
          {"env", nlohmann::json::object()},
          {"enabled", true},
          {"revision", 1},
          {"command_type", type},
          {"binding", nullptr}};
}

void EditorFixture::library(const std::vector<nlohmann::json>& rows, const std::vector<std::string>& categories) {
  fake.replyData("commands.list", {{"commands", rows}, {"categories", categories}});
  fake.replyData("commands.categories", {{"categories", categories}});
}

}  // namespace quorvel_app::manager::testing
