// The launcher panel under Xvfb on a library of 10,000 commands and 2,000 applications, read from the app's
// performance log: hot key to panel shown (target <= 50 ms), keystroke to list painted (p95 <= 16 ms, one
// frame; p99 <= 33 ms), and Return to panel hidden (target <= 50 ms; measured from outside, so it includes
// starting xdotool). Reports figures; never fails.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <quorvel_store/store.hpp>

#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"
#include "quorvel_app/desktop_testing/xvfb_session.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using namespace quorvel_app::desktop_testing;

constexpr int kCommands = 10'000;
constexpr int kApps = 2'000;

// The values of one event of the performance log, in order.
std::vector<double> eventValues(const fs::path& perf, const std::string& event) {
  // The whole log is read again on each call, so the result covers everything since the app
  // started; callers compare sizes to notice new events.
  std::vector<double> out;
  std::ifstream in(perf);
  for (std::string line; std::getline(in, line);) {
    // Parsing without exceptions turns a line the app has only half written into a discarded
    // value. It is not an object, so it is skipped and picked up by a later call.
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_object() && j.value("event", "") == event && j.contains("ms")) out.push_back(j["ms"].get<double>());
  }
  return out;
}

// Here p is a fraction from 0 to 1, and the nearest rank is taken without interpolation. With ten
// values, 0.5 gives 0.5 * 9 + 0.5 = 5, the sixth smallest, and 0.95 gives 9.05, cut to 9, the
// largest. The values are passed by copy, so sorting leaves the caller's order alone.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

// Prepares the files and the library, then starts the X server and last the app, which needs all
// of them. Teardown runs the other way round.
struct Fixture {
  fs::path root;
  std::string display;
  // Optional, so that the server can be started late in the constructor and stopped by the
  // destructor before its log's folder is deleted.
  std::optional<XvfbSession> xvfb;
  // Stays at -1 until the app is spawned; the destructor and the benchmark both treat values of 0
  // or less as no app.
  pid_t app = -1;
  fs::path perf;

  Fixture() {
    std::string pattern = (fs::temp_directory_path() / "qv-launcher-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root = pattern;
    fs::create_directories(root / "runtime");
    // A runtime directory named by XDG_RUNTIME_DIR is expected to be accessible to its owner
    // alone.
    fs::permissions(root / "runtime", fs::perms::owner_all);
    for (int i = 0; i < kApps; ++i) {
      // This lies under the folder that env() gives as HOME, so these are the user's own
      // Applications.
      const fs::path contents = root / "home/Applications" / ("Bench App " + std::to_string(i) + ".app") / "Contents";
      fs::create_directories(contents);
      std::ofstream(contents / "Info.plist")
          << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
          << "<key>CFBundleIdentifier</key><string>com.bench.app" << i << "</string>"
          << "<key>CFBundleName</key><string>Bench App " << i << "</string>"
          << "<key>CFBundlePackageType</key><string>APPL</string></dict></plist>\n";
    }
    auto store = quorvel_store::Store::open(root / "data/quorvel.db");
    if (!store) std::abort();
    std::vector<quorvel_core::Command> commands;
    for (int i = 0; i < kCommands; ++i) {
      commands.push_back(quorvel_core::Command::create("cmd" + std::to_string(i), "Command " + std::to_string(i),
                                                       "/tmp/target" + std::to_string(i)));
    }
    if (!store->apply_review({}, commands, {}, false)) std::abort();
    xvfb.emplace(root / "xvfb.log");
    display = xvfb->displayNumber();
    // Without a display the app is never started. The benchmark sees the empty string and skips.
    if (display.empty()) return;
    perf = root / "perf.jsonl";
    // The app writes its events to perf, which eventValues reads. Its ordinary output goes to
    // app.log, where the benchmark looks for the hot key message.
    app = spawnProcess({QUORVEL_APP_PROGRAM, "--data-dir", (root / "data").string(), "--test-hotkey", "--no-open",
                        "--perf-log", perf.string()},
                       env(), root / "app.log");
  }
  ~Fixture() {
    // The app is ended and reaped while its display still exists, and before the folder holding
    // its library and logs is removed.
    if (app > 0) {
      ::kill(app, SIGTERM);
      ::waitpid(app, nullptr, 0);
    }
    xvfb.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // Shared by the app and the xdotool calls, so that the keys are sent to the same private display
  // the app draws on.
  std::vector<std::string> env() const {
    return {"DISPLAY=:" + display,
            "QT_QPA_PLATFORM=xcb",
            "HOME=" + (root / "home").string(),
            "XDG_RUNTIME_DIR=" + (root / "runtime").string(),
            "PATH=/usr/bin:/bin",
            "LANG=C.UTF-8"};
  }
  // Blocks until the tool has exited, then returns what it printed. Every call uses the same
  // output file, so calls must not overlap.
  std::string run(const std::vector<std::string>& argv) const {
    const fs::path out = root / "tool.out";
    const pid_t pid = spawnProcess(argv, env(), out);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    return readFile(out);
  }
  // The 1 ms step keeps the polling from adding much to the hide time, which is measured through
  // this function.
  bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s) const {
    return waitFor(condition, limit, 1ms);
  }
};

// One app and one X server serve the whole run and are shut down at program exit.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// Whether an X window is mapped, asked over the benchmark's own connection.
class WindowWatch {
 public:
  // xcb_connect returns a connection object even when it fails, so the outcome has to be asked
  // through ok().
  explicit WindowWatch(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {}
  ~WindowWatch() { xcb_disconnect(c_); }
  bool ok() const { return !xcb_connection_has_error(c_); }
  bool mapped(xcb_window_t w) const {
    // The reply is allocated with malloc and belongs to the caller, hence std::free as the
    // deleter. A null reply, as for a window already destroyed, counts as not mapped; a broken
    // connection would look the same, which is why callers check ok() too.
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> a(
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr), &std::free);
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
  }

 private:
  xcb_connection_t* c_;
};

// Each round presses the hot key, types a query, presses Return and waits for the panel to vanish.
// The shown and keystroke figures come from the app's log, the hide time from this process's
// clock.
void BM_LauncherPanel(benchmark::State& state) {
  Fixture& f = fixture();
  if (f.display.empty() || f.app <= 0) {
    state.SkipWithError("Xvfb cannot start; the launcher benchmark needs it");
    return;
  }
  // Both signs are awaited because a hot key pressed before it is registered would be lost.
  if (!f.waitUntil([&] { return !eventValues(f.perf, "ready").empty(); }) ||
      !f.waitUntil([&] { return readFile(f.root / "app.log").find("hotkey registered") != std::string::npos; })) {
    state.SkipWithError("the app did not report ready and its hot key");
    return;
  }
  WindowWatch watch(":" + f.display);
  std::vector<double> hidden;
  int round = 0;
  for (auto _ : state) {
    // The log keeps growing, so a new showing is recognised by the count rising above the one
    // taken before the key press.
    const auto shownBefore = eventValues(f.perf, "shown").size();
    f.run({"xdotool", "key", "ctrl+alt+super+y"});
    if (!f.waitUntil([&] { return eventValues(f.perf, "shown").size() > shownBefore; })) {
      state.SkipWithError("the panel did not show");
      return;
    }
    f.run({"xdotool", "key", "ctrl+a"});  // the query left from the last round is replaced by the typing
    // The rounds type cmd100, cmd101 and so on, each an alias in the library. Six characters mean
    // the wait below expects six more rendered events.
    const std::string query = "cmd" + std::to_string(100 + round++);
    const auto renderedBefore = eventValues(f.perf, "rendered").size();
    f.run({"xdotool", "type", "--delay", "40", query});
    f.waitUntil([&] { return eventValues(f.perf, "rendered").size() >= renderedBefore + query.size(); }, 10s);
    // The window is looked up before the clock starts, so the search does not count towards the
    // hide time. Only the first id printed is read; empty output gives 0, which the check below
    // rejects.
    const std::string ids = f.run({"xdotool", "search", "--onlyvisible", "--class", "Quorvel"});
    const auto panel = static_cast<xcb_window_t>(std::strtoul(ids.c_str(), nullptr, 10));
    const auto pressed = Clock::now();
    f.run({"xdotool", "key", "Return"});
    // A round with no window found, a failed connection or a panel still visible after ten seconds
    // adds no sample.
    if (panel != 0 && watch.ok() && f.waitUntil([&] { return !watch.mapped(panel); }, 10s)) {
      hidden.push_back(std::chrono::duration<double, std::milli>(Clock::now() - pressed).count());
    }
  }
  // Read once after the loop, these lists hold the events of all rounds together.
  const auto shown = eventValues(f.perf, "shown");
  const auto rendered = eventValues(f.perf, "rendered");
  state.counters["shown_ms_p50"] = percentile(shown, 0.5);
  state.counters["shown_ms_max"] = percentile(shown, 1.0);
  state.counters["keystroke_ms_p95"] = percentile(rendered, 0.95);
  state.counters["keystroke_ms_p99"] = percentile(rendered, 0.99);
  state.counters["keystrokes"] = static_cast<double>(rendered.size());
  state.counters["return_hidden_ms_p50"] = percentile(hidden, 0.5);
}
BENCHMARK(BM_LauncherPanel)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
