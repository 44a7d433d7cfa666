// The manager's search over the real engine: for random libraries and random texts, the rows the model lists are
// exactly the rows of the engine's own "commands.list" for that text, in the same order.
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "quorvel_app/manager/manager_model.hpp"
#include "quorvel_app/shell/engine_functions.hpp"
#include "support/editor_fixture.hpp"

namespace quorvel_app::manager {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Pieces the texts are made of: letters in both cases, full-width forms, separators, blanks and Han characters
// with common readings, so that case folding, compatibility forms, separators and pinyin all come into play.
const std::vector<std::string> kPieces = {"a",  "b",  "c",  "g",  "h",  "i",  "n",  "o", "s", "v",  "y",
                                          "G",  "H",  "V",  "Ａ", "ｇ", "-",  ".",  "_", " ", "　", "音",
                                          "乐", "地", "图", "银", "行", "微", "信", "1", "2"};

class ManagerEngineSearchTest : public testing::EditorFixture {
 protected:
  ManagerEngineSearchTest() : random(20'261'227) {
    dir = fs::temp_directory_path() / ("quorvel-manager-search-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir / "data");
  }
  ~ManagerEngineSearchTest() override {
    model.reset();
    if (engine) engine->close();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  void openEngine() {
    EngineOpenConfig config;
    config.mode = "dev";
    config.dataDir = (dir / "data").string();
    config.noOpen = true;
    config.resourcesDir = QUORVEL_SOURCE_DIR "/resources";
    auto opened = Engine::open(config, realEngineFunctions(), mainQueue);
    ASSERT_TRUE(opened) << opened.error().message;
    engine = *opened;
  }
  std::string text(int pieces) {
    std::string out;
    for (int i = 0; i < pieces; ++i) out += kPieces[random() % kPieces.size()];
    return out;
  }
  void addCommand(int n) {
    // An alias needs a letter or digit the engine keeps; the number makes every alias distinct.
    const std::string alias = text(1 + static_cast<int>(random() % 4)) + "k" + std::to_string(n);
    json command = {{"id", 0},
                    {"alias", alias},
                    {"extra_aliases", json::array()},
                    {"category", ""},
                    {"title", text(static_cast<int>(random() % 6))},
                    {"target", "/tmp/" + text(static_cast<int>(random() % 5))},
                    {"kind", "open"},
                    {"args", json::array()},
                    {"working_dir", ""},
                    {"env", json::object()},
                    {"enabled", random() % 4 != 0},
                    {"revision", 0},
                    {"command_type", "path"},
                    {"binding", nullptr}};
    auto saved = engine->callRaw("commands.save", json{{"command", command}}.dump());
    ASSERT_TRUE(saved) << saved.error().message << " " << alias;
  }
  std::vector<std::int64_t> engineList(const std::string& filter) {
    auto reply = engine->callRaw("commands.list", json{{"filter", filter}}.dump());
    EXPECT_TRUE(reply);
    const auto data = json::parse(*reply);
    std::vector<std::int64_t> ids;
    for (const auto& row : data["commands"]) ids.push_back(row["id"].get<std::int64_t>());
    return ids;
  }
  std::vector<std::int64_t> modelList() const {
    std::vector<std::int64_t> ids;
    for (const auto& row : model->commands()) ids.push_back(row.id);
    return ids;
  }
  // A query: a piece of a stored text (maybe in other case or width), or random pieces.
  std::string query(const std::vector<std::string>& stored) {
    if (random() % 3 == 0 || stored.empty()) return text(1 + static_cast<int>(random() % 3));
    const auto& source = stored[random() % stored.size()];
    if (source.empty()) return text(1);
    const auto from = random() % source.size();
    return source.substr(from, 1 + random() % 3);  // may cut a character in two
  }
  static bool isUtf8(const std::string& text) {
    try {
      (void)json(text).dump();
      return true;
    } catch (const json::type_error&) {
      return false;
    }
  }

  std::mt19937 random;
  fs::path dir;
  std::shared_ptr<ManagerModel> model;
};

TEST_F(ManagerEngineSearchTest, ListsExactlyWhatTheEngineListsForRandomLibrariesAndTexts) {
  openEngine();
  int commands = 0;
  int narrowed = 0;  // texts that listed some but not all rows: the comparisons that say most
  for (int library = 0; library < 3; ++library) {
    for (int i = 0; i < 25; ++i) addCommand(++commands);
    settle();
    model = ManagerModel::make(services());
    settle();
    std::vector<std::string> stored;
    for (const auto& row : model->commands()) {
      stored.push_back(row.alias);
      stored.push_back(row.title);
      stored.push_back(row.target);
    }
    for (int round = 0; round < 60; ++round) {
      auto filter = query(stored);
      if (!isUtf8(filter)) continue;  // the cut left bytes that are no UTF-8: no text field can hold them
      model->setFilter(filter);
      settle();
      const auto listed = engineList(filter);
      EXPECT_EQ(modelList(), listed) << "filter \"" << filter << "\", library " << library;
      narrowed += !listed.empty() && listed.size() < static_cast<std::size_t>(commands) ? 1 : 0;
      EXPECT_FALSE(model->error()) << filter;
    }
    model->setFilter("");
    EXPECT_EQ(modelList(), engineList(""));
    model.reset();
    settle();
  }
  EXPECT_GT(narrowed, 60);
}

}  // namespace
}  // namespace quorvel_app::manager
