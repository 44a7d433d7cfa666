/*
 * Supplies the view tests with a fake engine, hand-run queues and ready-made command data. The
 * constructor scripts replies for the calls a window may make on opening, services bundles the
 * fakes for the models, and settle moves queued work forward, since nothing on the queues runs by
 * itself. A test that needs commands calls scriptLibrary before it opens a window.
 */
#include "support/view_fixture.hpp"

#include "quorvel_app/shell/settings.hpp"

namespace quorvel_app::manager_views::testing {

using nlohmann::json;

ViewFixture::ViewFixture()
    : mainQueue(std::make_shared<quorvel_app::testing::ManualMainQueue>()),
      workQueue(std::make_shared<quorvel_app::testing::ManualWorkQueue>()),
      clock(std::make_shared<quorvel_app::testing::FakeClock>()),
      apps(std::make_shared<manager::testing::FakeAppLookup>()),
      picker(std::make_shared<manager::testing::FakeFilePicker>()) {
  engine = fake.open(mainQueue);
  fake.replyData("settings.get", Settings{}.toJson());
  fake.replyData("account.state",
                 {{"entry", {{"text", "已同步 · 刚刚"}, {"tone", "success"}, {"email", "lin@example.com"}}}});
  fake.replyData("commands.list", {{"commands", json::array()}});
  fake.replyData("commands.categories", {{"categories", json::array()}});
}

manager::EditorServices ViewFixture::services() {
  return manager::EditorServices{engine, mainQueue, workQueue, clock, apps, picker, &center};
}

// Work on one queue may post to the other, so both are drained repeatedly until a round runs
// nothing. The limit of ten rounds stops tasks that keep reposting themselves from hanging the
// test.
void ViewFixture::settle() {
  for (int round = 0; round < 10; ++round) {
    auto ran = workQueue->runAll() + mainQueue->runAll();
    QApplication::processEvents();
    if (ran == 0) break;
  }
}

json ViewFixture::command(std::int64_t id, const std::string& alias, const std::string& type, const std::string& target,
                          const std::string& title, const std::string& category, bool enabled) {
  // The engine's kind is coarser than the type: "terminal" gives "program", while "url" or "path"
  // gives "open".
  const bool program = type == "program" || type == "terminal" || type == "shortcut";
  return {{"id", id},
          {"alias", alias},
          {"extra_aliases", json::array()},
          {"category", category},
          {"title", title},
          {"target", target},
          {"kind", program ? "program" : "open"},
          {"args", json::array()},
          {"working_dir", ""},
          {"env", json::object()},
          {"enabled", enabled},
          {"revision", 1},
          {"command_type", type},
          {"binding", nullptr}};
}

void ViewFixture::scriptLibrary() {
  auto terminal = command(3, "up", "terminal", "/bin/zsh", "更新系统", "工具");
  terminal["args"] = {"-lc", "brew update && brew upgrade"};
  terminal["binding"] = {{"role", "in_terminal"}, {"value", "com.apple.Terminal"}};
  std::vector<json> rows = {
      command(1, "gh", "url", "https://github.com", "GitHub", "工作"),
      command(2, "dl", "path", "~/Downloads", "下载"),
      terminal,
      command(4, "old", "program", "/usr/bin/env", "", "", false),
  };
  fake.replyData("commands.list", {{"commands", rows}, {"categories", {"工作", "工具"}}});
  fake.replyData("commands.categories", {{"categories", {"工作", "工具"}}});
  // The handler owns a copy of the rows, so it works after this method returns. It writes the
  // whole reply envelope itself: id 3 gets the terminal row, id 9 the not_found error.
  fake.setHandler("commands.get", [rows](const std::string& params) -> std::optional<std::string> {
    auto id = json::parse(params).at("id").get<std::int64_t>();
    for (const auto& row : rows)
      if (row["id"] == id) return json({{"ok", true}, {"data", row}}).dump();
    return R"({"ok":false,"error":{"code":"not_found","message":"这条命令已不存在"}})";
  });
  fake.replyData("commands.draft_for_item", command(0, "", "path", ""));
}

}  // namespace quorvel_app::manager_views::testing
