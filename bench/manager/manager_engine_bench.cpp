// The engine's share of the manager's figures, through the C interface the front end uses, over the library the
// window benchmark fills (10,000 and 100,000 commands): the ids-only list a search keystroke asks for, and the
// full list with categories the window's load asks for. Each figure is the time until the reply's text is back,
// with the machine's load beside it. Reports figures; never fails.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "benchmark_library.hpp"
#include "quorvel.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double loadAverage() {
  double one = 0;
  std::ifstream("/proc/loadavg") >> one;
  return one;
}

// The same commands as the window benchmark's library.
struct Library {
  explicit Library(int count) {
    std::string pattern = (fs::temp_directory_path() / "qv-manager-engine-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root = pattern;
    fs::create_directories(root / "data");
    fs::create_directories(root / "res");
    fillBenchmarkLibrary(root / "data", count);
    config =
        nlohmann::json{
            {"mode", "dev"},   {"data_dir", (root / "data").string()},      {"resources_dir", (root / "res").string()},
            {"no_open", true}, {"roots_override", nlohmann::json::array()}, {"scan_delay_ms", 3'600'000}}
            .dump();
    handle = qv_engine_open(config.c_str(), nullptr, nullptr, nullptr);
    if (!handle) std::abort();
  }
  ~Library() {
    qv_engine_close(handle);
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root;
  std::string config;
  void* handle = nullptr;
};

Library& library(int count) {
  static std::map<int, std::unique_ptr<Library>> built;
  auto& lib = built[count];
  if (!lib) lib = std::make_unique<Library>(count);
  return *lib;
}

double callMs(void* handle, const char* method, const std::string& params) {
  const auto start = Clock::now();
  char* reply = qv_call(handle, method, params.c_str());
  const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  qv_string_free(reply);
  return took;
}

// Typing and erasing the window benchmark's texts, one ids-only list per keystroke.
void BM_IdsOnlyKeystrokes(benchmark::State& state) {
  auto& lib = library(static_cast<int>(state.range(0)));
  std::vector<double> keystrokes;
  for (auto _ : state) {
    for (const std::string text : {"cmd12", "cmd99", "mand 5"}) {
      for (std::size_t length = 1; length <= text.size(); ++length) {
        const auto params = nlohmann::json{{"filter", text.substr(0, length)}, {"ids_only", true}}.dump();
        keystrokes.push_back(callMs(lib.handle, "commands.list", params));
      }
    }
  }
  std::sort(keystrokes.begin(), keystrokes.end());
  state.counters["ids_only_ms_p50"] = keystrokes[keystrokes.size() / 2];
  state.counters["ids_only_ms_max"] = keystrokes.back();
  state.counters["load"] = loadAverage();
}
BENCHMARK(BM_IdsOnlyKeystrokes)->Arg(10'000)->Arg(100'000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FullListWithCategories(benchmark::State& state) {
  auto& lib = library(static_cast<int>(state.range(0)));
  std::vector<double> loads;
  for (auto _ : state) loads.push_back(callMs(lib.handle, "commands.list", R"({"filter":"","with_categories":true})"));
  std::sort(loads.begin(), loads.end());
  state.counters["full_list_ms_p50"] = loads[loads.size() / 2];
  state.counters["load"] = loadAverage();
}
BENCHMARK(BM_FullListWithCategories)->Arg(10'000)->Arg(100'000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
