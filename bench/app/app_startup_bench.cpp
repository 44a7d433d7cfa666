// The app's start-up on a 10,000-command library under Xvfb: from launch to the "ready" record of the performance
// log (the first window event) and to the hot key being registered. Target: both <= 300 ms.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <quorvel_store/store.hpp>

#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/xvfb_session.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using namespace quorvel_app::desktop_testing;

constexpr int kCommands = 10'000;

// Holds what the runs share: a temporary folder, a library filled once, and an Xvfb display. The
// runs work on copies of the library, so the one built here stays unchanged.
struct Fixture {
  fs::path root;
  std::string display;
  std::optional<XvfbSession> xvfb;

  Fixture() {
    std::string pattern = (fs::temp_directory_path() / "qv-app-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real path only after this call.
    if (!::mkdtemp(pattern.data())) std::abort();
    root = pattern;
    fs::create_directories(root / "home");
    fs::create_directories(root / "runtime");
    // The XDG rules require a runtime folder that only its owner can access.
    fs::permissions(root / "runtime", fs::perms::owner_all);
    auto store = quorvel_store::Store::open(root / "library/quorvel.db");
    if (!store) std::abort();
    std::vector<quorvel_core::Command> commands;
    for (int i = 0; i < kCommands; ++i) {
      commands.push_back(quorvel_core::Command::create("cmd" + std::to_string(i), "Command " + std::to_string(i),
                                                       "/tmp/target" + std::to_string(i)));
    }
    if (!store->apply_review({}, commands, {}, false)) std::abort();
    xvfb.emplace(root / "xvfb.log");
    display = xvfb->displayNumber();
  }
  ~Fixture() {
    // Xvfb is stopped before the folder that holds its log is removed.
    xvfb.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

// Built on first use, so a run that filters this benchmark out does not pay for the library or the
// display.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_AppStartup(benchmark::State& state) {
  Fixture& f = fixture();
  if (f.display.empty()) {
    state.SkipWithError("Xvfb cannot start; the app benchmark needs it");
    return;
  }
  const std::vector<std::string> env{"DISPLAY=:" + f.display, "QT_QPA_PLATFORM=xcb",
                                     "HOME=" + (f.root / "home").string(),
                                     "XDG_RUNTIME_DIR=" + (f.root / "runtime").string(), "PATH=/usr/bin:/bin"};
  // Captures the number that follows, for example 212.5 from {"event":"ready","ms":212.5}. The
  // pattern depends on this key order and on there being no spaces.
  const std::regex readyMs(R"(\{"event":"ready","ms":([0-9.]+))");
  double readyTotal = 0, hotkeyTotal = 0;
  int runs = 0;
  for (auto _ : state) {
    const fs::path data = f.root / "data";
    fs::remove_all(data);
    fs::copy(f.root / "library", data, fs::copy_options::recursive);
    const fs::path perf = f.root / "perf.jsonl";
    const fs::path log = f.root / "app.log";
    // A record left by the previous run would match at once and be counted as this run's.
    fs::remove(perf);
    const auto started = Clock::now();
    const pid_t app = spawnProcess(
        {QUORVEL_APP_PROGRAM, "--data-dir", data.string(), "--test-hotkey", "--no-open", "--perf-log", perf.string()},
        env, log);
    std::optional<double> hotkeyMs;
    std::smatch match;
    std::string perfText;
    // The hot key's time is taken from outside, so it includes the polling delay, whereas the
    // ready time is the app's own figure. Both must appear within 30 seconds.
    while (Clock::now() - started < 30s) {
      if (!hotkeyMs && readFile(log).find("hotkey registered") != std::string::npos) {
        hotkeyMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
      }
      perfText = readFile(perf);
      // match points into perfText, so the loop must end here before the string is read again;
      // both are declared outside the loop because the captured number is used after it.
      if (hotkeyMs && std::regex_search(perfText, match, readyMs)) break;
      std::this_thread::sleep_for(1ms);
    }
    // Taken before the app is stopped, so shutdown is not counted. Waiting for the process to exit
    // keeps it from using the data folder when the next run deletes it.
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
    ::kill(app, SIGTERM);
    ::waitpid(app, nullptr, 0);
    if (!hotkeyMs || match.empty()) {
      state.SkipWithError("the app did not report ready and its hot key");
      return;
    }
    readyTotal += std::stod(match[1].str());
    hotkeyTotal += *hotkeyMs;
    ++runs;
  }
  if (runs > 0) {
    state.counters["ready_ms"] = readyTotal / runs;
    state.counters["hotkey_ms"] = hotkeyTotal / runs;
  }
}
BENCHMARK(BM_AppStartup)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
