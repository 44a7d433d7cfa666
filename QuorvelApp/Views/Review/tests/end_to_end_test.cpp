// The real program under Xvfb: started with an export file to import, its review window is applied with a click,
// and the commands are then in the library. Skipped, with a message, only when Xvfb cannot start.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

std::string readFile(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A child process with the given environment, its output appended to a file.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& output,
          int extraFd = -1) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, 3);
        std::vector<char*> args, envs;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& e : env) envs.push_back(const_cast<char*>(e.c_str()));
        envs.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envs.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    void terminate() const { ::kill(pid_, SIGTERM); }
    std::optional<int> wait(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!status_) {
            int raw = 0;
            if (::waitpid(pid_, &raw, WNOHANG) == pid_) status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            else if (std::chrono::steady_clock::now() > end) return std::nullopt;
            else std::this_thread::sleep_for(20ms);
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

class ImportEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("quorvel-import-e2e-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "home");
        fs::create_directories(root_ / "runtime");
        fs::permissions(root_ / "runtime", fs::perms::owner_all);
        int fds[2];
        if (::pipe(fds) != 0) return;
        xvfb_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
                      std::vector<std::string>{"PATH=/usr/bin:/bin"}, root_ / "xvfb.log", fds[1]);
        ::close(fds[1]);
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        while (::poll(&ready, 1, 10000) > 0) {
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    void TearDown() override {
        xvfb_.reset();
        fs::remove_all(root_);
    }
    std::vector<std::string> environment() const {
        const fs::path home = root_ / "home";
        return {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "HOME=" + home.string(),
                "XDG_CONFIG_HOME=" + (home / ".config").string(), "XDG_DATA_HOME=" + (home / ".local/share").string(),
                "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                "ASAN_OPTIONS=detect_leaks=0"};
    }
    // Runs a tool to its end and answers what it printed.
    std::string run(std::vector<std::string> argv) const {
        const fs::path out = root_ / "tool.out";
        fs::remove(out);
        Child tool(argv, environment(), out);
        tool.wait(20s);
        return readFile(out);
    }

    fs::path root_;
    std::optional<Child> xvfb_;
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
