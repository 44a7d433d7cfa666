// The real program under Xvfb: started with an export file to import, its review window is applied with a click,
// and the commands are then in the library. Skipped, with a message, only when Xvfb cannot start.
#include <unistd.h>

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
#include "quorvel_app/desktop_testing/desktop_sandbox.hpp"
#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using quorvel_app::desktop_testing::Child;
using quorvel_app::desktop_testing::DesktopSandbox;
using quorvel_app::desktop_testing::readFile;

class ImportEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox_.emplace(fs::temp_directory_path() / ("quorvel-import-e2e-" + std::to_string(::getpid())));
        root_ = sandbox_->root();
        display_ = sandbox_->display();
    }
    void TearDown() override { sandbox_.reset(); }
    std::vector<std::string> environment() const {
        std::vector<std::string> env = sandbox_->environment();
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        return env;
    }
    // Runs a tool to its end and answers what it printed.
    std::string run(std::vector<std::string> argv) const {
        const fs::path out = root_ / "tool.out";
        fs::remove(out);
        Child tool(argv, environment(), out);
        tool.wait(20s);
        return readFile(out);
    }

    std::optional<DesktopSandbox> sandbox_;
    fs::path root_;
    std::string display_;
};

TEST_F(ImportEndToEnd, AnExportFileIsReviewedAppliedAndInTheLibrary) {
    if (display_.empty()) GTEST_SKIP() << "Xvfb cannot start here; the end-to-end test needs it";
    const fs::path file = root_ / "commands.json";
    json commands = json::array();
    for (const char* alias : {"mail", "docs"})
        commands.push_back({{"id", 1},        {"alias", alias},        {"extra_aliases", json::array()},
                            {"category", ""}, {"title", alias},        {"target", std::string("/tmp/") + alias},
                            {"kind", "open"}, {"enabled", true},       {"revision", 1}});
    std::ofstream(file) << json{{"format", "quorvel-command-export"}, {"version", 2}, {"commands", commands}}.dump();

    const fs::path data = root_ / "data";
    Child app({QUORVEL_APP_PROGRAM, "--data-dir", data.string(), "--test-hotkey", "--no-open", "--debug-import",
               file.string()},
              environment(), root_ / "quorvel.log");
    const std::string found = run({"xdotool", "search", "--sync", "--name", "审核要添加的命令"});
    ASSERT_FALSE(found.empty()) << readFile(root_ / "quorvel.log");
    const std::string window = found.substr(0, found.find('\n'));
    run({"xdotool", "windowsize", window, "960", "620"});
    std::this_thread::sleep_for(500ms);
    const fs::path shots = fs::path(QUORVEL_BINARY_DIR) / "screenshots" / "windows";
    fs::create_directories(shots);
    run({"import", "-window", "root", (shots / "end-to-end-review.png").string()});
    // The apply button sits at the right end of the bottom bar.
    run({"xdotool", "mousemove", "--window", window, "900", "600", "click", "1"});
    std::this_thread::sleep_for(1500ms);
    run({"import", "-window", "root", (shots / "end-to-end-applied.png").string()});
    app.terminate();
    ASSERT_EQ(app.wait(20s), 0) << readFile(root_ / "quorvel.log");

    quorvel_app::EngineOpenConfig config;
    config.mode = "dev";
    config.dataDir = data.string();
    config.noOpen = true;
    config.resourcesDir = QUORVEL_SOURCE_DIR "/resources";
    auto engine = quorvel_app::Engine::open(config, quorvel_app::realEngineFunctions(),
                                            std::make_shared<quorvel_app::testing::ManualMainQueue>());
    ASSERT_TRUE(engine) << engine.error().message;
    EXPECT_EQ(quorvel_app::calls::engineInfo(**engine)->commands, 2) << readFile(root_ / "quorvel.log");
    (*engine)->close();
}

}  // namespace
