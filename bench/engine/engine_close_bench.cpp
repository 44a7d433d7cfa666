// How long close takes while the engine is busy with its application folders: during the first scan over many
// bundles whose Info.plist lies at the edge of what the reader accepts, and while the folder watcher waits for
// refused bundles just dropped into a watched folder. Close should come back within about one bundle's read.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "hostile_plists.hpp"
#include "quorvel.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Long enough for the first scan to be well under way, and for a burst of drops to reach the watcher's retries.
constexpr auto kScanUnderWay = std::chrono::milliseconds(300);
constexpr auto kDropsSeen = std::chrono::milliseconds(1800);

class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "qv-close-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    fs::create_directories(root_ / "data");
    fs::create_directories(root_ / "res");
    fs::create_directories(root_ / "apps");
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& root() const { return root_; }
  fs::path apps() const { return root_ / "apps"; }

  void* open_engine() const {
    const std::string config =
        Json{{"mode", "dev"},   {"data_dir", (root_ / "data").string()}, {"resources_dir", (root_ / "res").string()},
             {"no_open", true}, {"roots_override", {apps().string()}},   {"scan_delay_ms", 0}}
            .dump();
    void* handle = qv_engine_open(config.c_str(), nullptr, nullptr, nullptr);
    if (handle == nullptr) std::abort();
    return handle;
  }

 private:
  fs::path root_;
};

// An application whose Info.plist carries, besides its keys, an array at the reader's node limit. One file,
// hard-linked into every bundle, so that thousands of them take the disk space of one.
fs::path near_limit_plist(const fs::path& dir) {
  std::string text = quorvel_mac_core::testing::flat_xml(99'900, "<true/>");
  text.insert(text.find("<key>Deep</key>"),
              "<key>CFBundleIdentifier</key><string>com.bench.heavy</string>"
              "<key>CFBundleName</key><string>Heavy</string>"
              "<key>CFBundlePackageType</key><string>APPL</string>");
  const fs::path file = dir / "Info.plist";
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

double timed_close_ms(void* handle) {
  const auto start = std::chrono::steady_clock::now();
  qv_engine_close(handle);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_CloseDuringFirstScan(benchmark::State& state) {
  const Folder folder;
  const fs::path plist = near_limit_plist(folder.root());
  for (int i = 0; i < state.range(0); ++i) {
    const fs::path contents = folder.apps() / ("Heavy" + std::to_string(i) + ".app") / "Contents";
    fs::create_directories(contents);
    fs::create_hard_link(plist, contents / "Info.plist");
  }
  double ms = 0;
  for (auto _ : state) {
    void* handle = folder.open_engine();
    std::this_thread::sleep_for(kScanUnderWay);
    ms = timed_close_ms(handle);
  }
  state.counters["close_ms"] = ms;
}
BENCHMARK(BM_CloseDuringFirstScan)->Arg(200)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CloseAfterRefusedDrops(benchmark::State& state) {
  double ms = 0;
  for (auto _ : state) {
    const Folder folder;
    void* handle = folder.open_engine();
    std::this_thread::sleep_for(kScanUnderWay);
    for (int i = 0; i < state.range(0); ++i) {
      const fs::path contents = folder.apps() / ("Refused" + std::to_string(i) + ".app") / "Contents";
      fs::create_directories(contents);
      std::ofstream(contents / "Info.plist") << "not a property list";
    }
    std::this_thread::sleep_for(kDropsSeen);
    ms = timed_close_ms(handle);
  }
  state.counters["close_ms"] = ms;
}
BENCHMARK(BM_CloseAfterRefusedDrops)->Arg(40)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
