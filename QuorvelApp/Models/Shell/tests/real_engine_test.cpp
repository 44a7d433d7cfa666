// The wrapper and the shared records against the real engine library: what the engine sends must decode under
// the front end's strict rules.
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "quorvel_app/shell/item.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app {
namespace {

namespace fs = std::filesystem;

// Opens the real engine on a throwaway home folder and checks that its answers decode into the
// front end's records. Each test gets its own engine, opened in development mode with a data
// folder that starts empty. Calls return their answers directly, while events arrive as main-queue
// work that a test must run itself. waitFor does this in a bounded loop, and teardown closes the
// engine before its folder is deleted.
class RealEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = fs::path(QUORVEL_BINARY_DIR) / "shell-real-engine" / std::to_string(::getpid());
    // Process ids come round again, so a folder left under the same id is cleared first, or old
    // data would reach this engine.
    fs::remove_all(home);
    fs::create_directories(home / "resources");
    // The engine is pointed at this copied folder, and the test for system items expects a list
    // that is not empty.
    fs::copy_file(fs::path(QUORVEL_SOURCE_DIR) / "resources/system-items.json", home / "resources/system-items.json");
    ::setenv("HOME", home.c_str(), 1);

    // Tests scan no application folder: the engine's test key is added to the configuration on its way in.
    auto functions = realEngineFunctions();
    // The original function is copied out first. Calling functions.open from inside its own
    // replacement would end in endless recursion.
    auto open = functions.open;
    functions.open = [open](const char* config, EngineEventCallback onEvent, void* context, char** error) {
      auto json = nlohmann::json::parse(config);
      json["roots_override"] = nlohmann::json::array();
      // The temporary string lives until the call returns, so the pointer is valid for the length
      // of the open call.
      return open(json.dump().c_str(), onEvent, context, error);
    };
    EngineOpenConfig config;
    config.mode = "dev";
    config.dataDir = (home / "data").string();
    config.noOpen = true;
    config.resourcesDir = (home / "resources").string();
    auto opened = Engine::open(config, functions, queue);
    // A fatal failure in SetUp keeps the test body from running, so no test meets a null engine.
    ASSERT_TRUE(opened) << opened.error().text();
    engine = *opened;
  }
  void TearDown() override {
    // The engine goes first, then the main-queue work it left behind is run, and only then is the
    // folder removed.
    engine.reset();
    queue->runAll();
    std::error_code ignored;  // background engine work may still be letting go of its files
    fs::remove_all(home, ignored);
  }

  // Runs main-queue work until an event of the wanted kind was delivered (bounded).
  template <class Kind>
  bool waitFor(const std::vector<EngineEvent>& seen) {
    // At most 500 rounds with a 10 ms pause, so about 5 s before the wait gives up.
    for (int i = 0; i < 500; ++i) {
      // Delivery happens on this thread, inside runAll, so the list is not being filled while the
      // loop below reads it.
      queue->runAll();
      for (const auto& event : seen) {
        if (std::holds_alternative<Kind>(event.value)) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  fs::path home;
  std::shared_ptr<testing::ManualMainQueue> queue = std::make_shared<testing::ManualMainQueue>();
  std::shared_ptr<Engine> engine;
};

TEST_F(RealEngineTest, InfoSettingsAndCatalogDecode) {
  auto info = calls::engineInfo(*engine);
  ASSERT_TRUE(info) << info.error().text() << " " << info.error().detail;
  EXPECT_EQ(info->mode, "dev");
  // Compared as paths and not as text.
  EXPECT_EQ(fs::path(info->dataDir), home / "data");
  EXPECT_EQ(info->commandsStatus, "ok");

  auto settings = calls::settingsGet(*engine);
  ASSERT_TRUE(settings) << settings.error().detail;
  auto status = calls::catalogStatus(*engine);
  ASSERT_TRUE(status) << status.error().detail;
  auto system = calls::systemItems(*engine);
  ASSERT_TRUE(system) << system.error().detail;
  EXPECT_FALSE(system->items.empty());
  auto sync = calls::syncStatus(*engine);
  // Without a sync helper the engine may refuse; what it answers must still be an envelope we read.
  if (!sync) {
    // This is the message given when data does not decode. Other errors are accepted here, that
    // one is not.
    EXPECT_NE(sync.error().message, "返回数据格式不正确") << sync.error().detail;
  }
  EXPECT_FALSE(engine->version().empty());
}

TEST_F(RealEngineTest, SettingsRoundTripAndTheChangeEvent) {
  std::vector<EngineEvent> seen;
  engine->setOnEvent([&](const EngineEvent& event) { seen.push_back(event); });
  auto settings = calls::settingsGet(*engine);
  ASSERT_TRUE(settings);
  Settings changed = *settings;
  // The new value must differ from the stored one, or there would be no change to report: 8
  // becomes 12, and any other value becomes 8.
  changed.maxResults = settings->maxResults == 8 ? 12 : 8;
  auto stored = calls::settingsSet(*engine, changed);
  ASSERT_TRUE(stored) << stored.error().text() << " " << stored.error().detail;
  EXPECT_EQ(stored->maxResults, changed.maxResults);
  // A fresh read must equal the answer of the set call, so that answer is what the engine now
  // holds and not just an echo.
  EXPECT_EQ(*calls::settingsGet(*engine), *stored);
  EXPECT_TRUE(waitFor<SettingsChanged>(seen));
}

TEST_F(RealEngineTest, SearchAnswersDecodeAsItems) {
  // The queries cover empty input, text beyond ASCII, text without a match and a path, as each may
  // bring different kinds of rows.
  for (const char* query : {"", "设置", "zzzz-nothing", "/tmp"}) {
    auto text = engine->search(query, 50);
    ASSERT_TRUE(text);
    auto items = decodeItems(*text);
    ASSERT_TRUE(items) << query << ": " << items.error().detail;
  }
  auto none = decodeItems(*engine->search("zzzz-nothing", 50));
  // A search without a match is not an empty list: it holds one row that offers to create a
  // command.
  ASSERT_EQ(none->size(), 1u);
  EXPECT_EQ(none->front().kind, ItemKind::create);
}

TEST_F(RealEngineTest, ErrorsAndClose) {
  // An unknown operation comes back as an error with a code that callers can test.
  auto refused = engine->callOK("no.such.operation");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "unsupported");
  auto raw = engine->callRaw("engine.info", "{}");
  ASSERT_TRUE(raw);
  EXPECT_TRUE(nlohmann::json::parse(*raw).contains("data_dir"));
  engine->close();
  auto closed = engine->callRaw("engine.info", "{}");
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().message, "引擎已关闭");
  // A closed engine answers a search with an empty JSON list and not with an error, so callers can
  // decode it as usual and show no rows.
  EXPECT_EQ(engine->search("x", 5), "[]");
}

}  // namespace
}  // namespace quorvel_app
