// The review, export and recovery models over the real engine library, driven as the windows drive it.
#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "quorvel_app/review/data_transfer.hpp"
#include "quorvel_app/review/recovery_model.hpp"
#include "quorvel_app/review/review_model.hpp"
#include "quorvel_app/review/testing/fake_desktop.hpp"
#include "quorvel_app/shell/engine_functions.hpp"
#include "quorvel_app/shell/typed_calls.hpp"
#include "support/review_fixture.hpp"

namespace quorvel_app::review {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class EngineRoundTrip : public ::testing::Test {
 protected:
  EngineRoundTrip() {
    dir = fs::temp_directory_path() / ("quorvel-windows-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir / "data");
  }
  ~EngineRoundTrip() override {
    if (engine) engine->close();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  void open() {
    EngineOpenConfig config;
    config.mode = "dev";
    config.dataDir = (dir / "data").string();
    config.noOpen = true;
    config.resourcesDir = QUORVEL_SOURCE_DIR "/resources";
    auto opened = Engine::open(config, realEngineFunctions(), main);
    ASSERT_TRUE(opened) << opened.error().message;
    engine = *opened;
  }
  void drain() {
    work->runAll();
    main->runAll();
  }
  fs::path writeExport(const json& commands) {
    const fs::path file = dir / "commands.json";
    std::ofstream(file) << json{{"format", "quorvel-command-export"}, {"version", 2}, {"commands", commands}}.dump();
    return file;
  }
  static json wire(const std::string& alias, const std::string& target) {
    return {{"id", 9},        {"alias", alias},  {"extra_aliases", json::array()},
            {"category", ""}, {"title", alias},  {"target", target},
            {"kind", "open"}, {"enabled", true}, {"revision", 3}};
  }
  std::int64_t commandCount() { return calls::engineInfo(*engine)->commands; }

  fs::path dir;
  std::shared_ptr<quorvel_app::testing::ManualMainQueue> main =
      std::make_shared<quorvel_app::testing::ManualMainQueue>();
  std::shared_ptr<quorvel_app::testing::ManualWorkQueue> work =
      std::make_shared<quorvel_app::testing::ManualWorkQueue>();
  std::shared_ptr<Engine> engine;
};

TEST_F(EngineRoundTrip, AnImportFileIsReviewedAppliedAndExportedAgain) {
  open();
  const fs::path file = writeExport({wire("mail", "/usr/bin/mail"), wire("docs", "/tmp/docs"), wire("", "/tmp/x")});
  auto reply = engine->callRaw("review.open",
                               json{{"source", "import_file"}, {"path", file.string()}, {"mode", "merge"}}.dump());
  ASSERT_TRUE(reply) << reply.error().message;
  auto model = ReviewModel::create(engine, *reply, Background::over(work, main));
  ASSERT_EQ(model->rows().size(), 3u);
  EXPECT_EQ(model->source(), "import_file");
  EXPECT_EQ(model->count(ReviewFilter::blocked), 1);

  model->setMode("replace_all");
  EXPECT_EQ(model->mode(), "replace_all");
  model->setMode("merge");
  std::optional<std::int64_t> written;
  model->apply([&](std::int64_t n) { written = n; });
  drain();
  ASSERT_EQ(written, 2) << model->error().value_or("");
  EXPECT_EQ(commandCount(), 2);
  model->close();  // applied: the engine ended the session, nothing is sent

  auto desktop = std::make_shared<quorvel_app::testing_support::FakeDesktop>();
  std::optional<ExportOutcome> exported;
  exportCommands(engine, false, desktop, Background::over(work, main), [&](const ExportOutcome& o) { exported = o; });
  drain();
  ASSERT_TRUE(exported && exported->has_value());
  EXPECT_EQ(**exported, 2);
  ASSERT_EQ(desktop->revealed.size(), 1u);
  EXPECT_TRUE(fs::exists(fs::path(desktop->revealed[0]) / "commands.json"));
}

TEST_F(EngineRoundTrip, ARefusedImportGivesTheEnginesSentence) {
  open();
  std::ofstream(dir / "broken.json") << "{ not json";
  auto reply =
      engine->callRaw("review.open", json{{"source", "import_file"}, {"path", (dir / "broken.json").string()}}.dump());
  ASSERT_FALSE(reply);
  EXPECT_FALSE(reply.error().message.empty());
}

TEST_F(EngineRoundTrip, AHealthyLibraryRefusesRecovery) {
  open();
  auto model = RecoveryModel::create(engine, Background::over(work, main));
  model->load();
  EXPECT_EQ(model->error(), std::nullopt);
  if (!model->candidates().empty()) {
    model->apply([](std::int64_t) { FAIL() << "a healthy library was replaced"; });
    drain();
    EXPECT_EQ(model->error(), "命令库可以正常使用，不需要恢复");
  }
}

TEST_F(EngineRoundTrip, ADamagedLibraryIsRestoredFromABackup) {
  open();
  auto reply = engine->callRaw(
      "review.open",
      json{{"source", "import_file"}, {"path", writeExport(json::array({wire("mail", "/usr/bin/mail")})).string()}}
          .dump());
  ASSERT_TRUE(reply) << reply.error().message;
  auto model = ReviewModel::create(engine, *reply, Background::over(work, main));
  model->apply([](std::int64_t) {});
  drain();
  engine->close();
  engine.reset();
  // A backup of the library as the engine's own backups are named, then a damaged library.
  fs::create_directories(dir / "data" / "backups");
  fs::copy_file(dir / "data" / "quorvel.db", dir / "data" / "backups" / "quorvel-20261226-080000.db");
  for (const char* sidecar : {"quorvel.db-wal", "quorvel.db-shm"}) fs::remove(dir / "data" / sidecar);
  std::ofstream(dir / "data" / "quorvel.db", std::ios::trunc) << "this is not a database";
  open();
  ASSERT_EQ(calls::engineInfo(*engine)->commandsStatus, "needs_recovery");

  auto recovery = RecoveryModel::create(engine, Background::over(work, main));
  recovery->load();
  ASSERT_FALSE(recovery->candidates().empty()) << recovery->error().value_or("");
  std::optional<std::int64_t> restored;
  recovery->apply([&](std::int64_t n) { restored = n; });
  drain();
  EXPECT_EQ(restored, 1) << recovery->error().value_or("");
  EXPECT_EQ(commandCount(), 1);
}

}  // namespace
}  // namespace quorvel_app::review
