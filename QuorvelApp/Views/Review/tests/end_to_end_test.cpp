// The real program under Xvfb: started with an export file to import, its review window is applied with a click,
// and the commands are then in the library. Skipped, with a message, only when Xvfb cannot start.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using namespace quorvel_app::desktop_testing;

class ImportEndToEnd : public ProgramEndToEndTest {
protected:
    ImportEndToEnd() : ProgramEndToEndTest("import") {}
    std::vector<std::string> environment() const override {
        std::vector<std::string> env = sandbox().environment();
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        return env;
    }
};

TEST_F(ImportEndToEnd, AnExportFileIsReviewedAppliedAndInTheLibrary) {
    const fs::path file = root() / "commands.json";
    json commands = json::array();
    for (const char* alias : {"mail", "docs"})
        commands.push_back({{"id", 1},        {"alias", alias},        {"extra_aliases", json::array()},
                            {"category", ""}, {"title", alias},        {"target", std::string("/tmp/") + alias},
                            {"kind", "open"}, {"enabled", true},       {"revision", 1}});
    std::ofstream(file) << json{{"format", "quorvel-command-export"}, {"version", 2}, {"commands", commands}}.dump();

    Child app = start({"--test-hotkey", "--no-open", "--debug-import", file.string()}, root() / "quorvel.log");
    const std::string window = tools().waitForWindow("审核要添加的命令");
    ASSERT_FALSE(window.empty()) << readFile(root() / "quorvel.log");
    tools().xdotool({"windowsize", window, "960", "620"});
    std::this_thread::sleep_for(500ms);
    tools().screenshot("windows/end-to-end-review.png");
    // The apply button sits at the right end of the bottom bar.
    tools().xdotool({"mousemove", "--window", window, "900", "600", "click", "1"});
    std::this_thread::sleep_for(1500ms);
    tools().screenshot("windows/end-to-end-applied.png");
    app.terminate();
    ASSERT_EQ(app.wait(20s), 0) << readFile(root() / "quorvel.log");

    quorvel_app::EngineOpenConfig config;
    config.mode = "dev";
    config.dataDir = dataDir().string();
    config.noOpen = true;
    config.resourcesDir = QUORVEL_SOURCE_DIR "/resources";
    auto engine = quorvel_app::Engine::open(config, quorvel_app::realEngineFunctions(),
                                            std::make_shared<quorvel_app::testing::ManualMainQueue>());
    ASSERT_TRUE(engine) << engine.error().message;
    EXPECT_EQ(quorvel_app::calls::engineInfo(**engine)->commands, 2) << readFile(root() / "quorvel.log");
    (*engine)->close();
}

}  // namespace
