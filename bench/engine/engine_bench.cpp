// The launcher's hot paths through quorvel.h over a large library: 10k commands and 2k application bundles.
// Targets: a keystroke search median <= 0.5 ms and p99 <= 2 ms (also during rescans), engine open to first search
// <= 300 ms from the app cache, a no-open launch plus the next search <= 20 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <quorvel_store/store.hpp>

#include "quorvel.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int kCommands = 10'000;
constexpr int kApps = 2'000;

struct Library {
  fs::path root;
  std::string config;

  Library() {
    // mkdtemp replaces the X's in place, so it needs a writable buffer.
    std::string pattern = (fs::temp_directory_path() / "qv-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root = pattern;
    fs::create_directories(root / "data");
    fs::create_directories(root / "res");
    // Local to the constructor, so the store is gone before an engine opens the same data
    // directory.
    auto store = quorvel_store::Store::open(root / "data/quorvel.db");
    if (!store) std::abort();
    std::vector<quorvel_core::Command> commands;
    for (int i = 0; i < kCommands; ++i) {
      commands.push_back(quorvel_core::Command::create("cmd" + std::to_string(i), "Command " + std::to_string(i),
                                                       "/tmp/target" + std::to_string(i)));
    }
    if (!store->apply_review({}, commands, {}, false)) std::abort();
    for (int i = 0; i < kApps; ++i) {
      fs::path plist = root / "apps" / ("App" + std::to_string(i) + ".app") / "Contents/Info.plist";
      fs::create_directories(plist.parent_path());
      std::ofstream(plist) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                              "<string>com.bench.app"
                           << i << "</string><key>CFBundleName</key><string>App " << i
                           << "</string><key>CFBundlePackageType</key><string>APPL</string></dict></plist>";
    }
    // The delay is one hour, which keeps the engine's own first scan out of the measurements; the
    // benchmarks ask for rescans themselves. The only application root is the generated folder, so
    // the machine's real applications don't affect the results.
    config = Json{{"mode", "dev"},
                  {"data_dir", (root / "data").string()},
                  {"resources_dir", (root / "res").string()},
                  {"no_open", true},
                  {"roots_override", {(root / "apps").string()}},
                  {"scan_delay_ms", 3'600'000}}
                 .dump();
  }
  ~Library() {
    // The error_code form doesn't throw on a failed removal, which would end the process from
    // inside a destructor.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

// Built on the first call and shared by all benchmarks here, so what one leaves in the data
// directory is there for the next. The first call comes before a timed loop, which keeps the cost
// of writing 2000 bundles out of the figures.
Library& library() {
  static Library lib;
  return lib;
}

// The caller owns the handle and must pass it to qv_engine_close.
void* open_engine() {
  void* handle = qv_engine_open(library().config.c_str(), nullptr, nullptr, nullptr);
  if (!handle) std::abort();
  return handle;
}

// Results of qv_call and qv_search are released through the engine's own function. Inside a timed
// loop this release is part of the measured time.
void discard(char* text) { qv_string_free(text); }

// Each keystroke timed on its own, so that the median and the 99th percentile can be reported.
template <class F>
void timed_keystrokes(benchmark::State& state, F&& keystroke) {
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    keystroke();
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  // Percentiles are read by position, so the samples must be in order: of 1000, the median is
  // index 500 and the 99th percentile index 990.
  std::sort(micros.begin(), micros.end());
  if (micros.empty()) return;
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

// Growing prefixes of one alias, application names, and two queries, x and 命令, that occur in no
// generated alias, title or application name.
const std::vector<std::string> kQueries = {"c", "cm", "cmd", "cmd1", "cmd12", "app", "app 1", "com", "x", "命令"};

void BM_KeystrokeSearch(benchmark::State& state) {
  void* handle = open_engine();
  // Requested before timing starts so that the searches cover applications as well as commands.
  discard(qv_call(handle, "catalog.rescan", "{}"));
  std::size_t i = 0;
  timed_keystrokes(state, [&] { discard(qv_search(handle, kQueries[i++ % kQueries.size()].c_str(), 50)); });
  qv_engine_close(handle);
}
BENCHMARK(BM_KeystrokeSearch)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeSearchDuringRescans(benchmark::State& state) {
  void* handle = open_engine();
  std::atomic<bool> done{false};
  std::thread rescans([&] {
    while (!done) discard(qv_call(handle, "catalog.rescan", "{}"));
  });
  std::size_t i = 0;
  timed_keystrokes(state, [&] { discard(qv_search(handle, kQueries[i++ % kQueries.size()].c_str(), 50)); });
  // The order matters: the flag ends the loop, join waits for the rescan in progress, and only
  // then may the handle be closed, since the thread uses it until it exits.
  done = true;
  rescans.join();
  qv_engine_close(handle);
}
BENCHMARK(BM_KeystrokeSearchDuringRescans)->Unit(benchmark::kMicrosecond);

void BM_OpenToFirstSearch(benchmark::State& state) {
  {
    // Also creates the shared library if this benchmark runs first, so that the timed opens don't
    // pay for it.
    void* warm = open_engine();  // fills the app cache in mac.db
    discard(qv_call(warm, "catalog.rescan", "{}"));
    qv_engine_close(warm);
  }
  for (auto _ : state) {
    void* handle = open_engine();
    discard(qv_search(handle, "app", 50));
    // Closing is left out of the time, but each pass needs it so that the next one opens a fresh
    // engine.
    state.PauseTiming();
    qv_engine_close(handle);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenToFirstSearch)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LaunchThenSearch(benchmark::State& state) {
  void* handle = open_engine();
  for (auto _ : state) {
    // The search follows at once, so any work the launch leaves for it is counted. The query cmd4
    // is a prefix of 1111 aliases (cmd4, cmd40 to cmd49, cmd400 to cmd499, cmd4000 to cmd4999),
    // far more than the limit of 50.
    discard(qv_call(handle, "launch", R"({"key":"cmd:42","query":"cmd4"})"));
    discard(qv_search(handle, "cmd4", 50));
  }
  qv_engine_close(handle);
}
BENCHMARK(BM_LaunchThenSearch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
