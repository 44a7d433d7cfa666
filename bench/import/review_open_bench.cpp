// "review.open" of a large ALTRun list through quorvel.h: 10,000 rows naming Windows programs, matched against
// 2,000 installed applications. Goal: at most 300 ms per open.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "quorvel.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int kRows = 10'000;
constexpr int kApps = 2'000;

// Owns the temporary folder and the engine opened on it. The destructor closes the engine first,
// so its files are no longer in use when the folder is deleted.
struct Setup {
  fs::path root;
  void* handle = nullptr;
  std::string params;

  Setup() {
    std::string pattern = (fs::temp_directory_path() / "qv-review-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root = pattern;
    fs::create_directories(root / "data");
    fs::create_directories(root / "res");
    for (int i = 0; i < kApps; ++i) {
      fs::path plist = root / "apps" / ("Tool" + std::to_string(i) + ".app") / "Contents/Info.plist";
      fs::create_directories(plist.parent_path());
      std::ofstream(plist) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                              "<string>com.bench.tool"
                           << i << "</string><key>CFBundleName</key><string>Tool " << i
                           << "</string><key>CFBundlePackageType</key><string>APPL</string></dict></plist>";
    }
    // Every other row names an installed tool; the rest name programs with no Mac counterpart.
    const fs::path list = root / "ShortCutList.txt";
    std::ofstream out(list, std::ios::binary);
    for (int i = 0; i < kRows; ++i) {
      // Even rows wrap round the installed tools: row 2002 names Tool 2, and each even-numbered
      // tool is named by five rows. Odd rows start beyond the last installed number, 1999: row 1
      // names Tool 2001 and row 9999 names Tool 11999, so none can match by name.
      const int n = i % 2 == 0 ? i % kApps : kApps + i;
      out << "F1||cmd" << i << "|Tool " << n << "|C:\\Program Files\\Tool" << n << "\\tool" << n << ".exe\r\n";
    }
    // The stream would otherwise live to the end of the constructor, with the last rows possibly
    // still in its buffer while the engine is already running.
    out.close();
    // The scan delay is an hour, far longer than the run, so that the explicit rescan below
    // supplies the applications and no delayed scan disturbs the timing.
    const std::string config = Json{{"mode", "dev"},
                                    {"data_dir", (root / "data").string()},
                                    {"resources_dir", (root / "res").string()},
                                    {"no_open", true},
                                    {"roots_override", {(root / "apps").string()}},
                                    {"scan_delay_ms", 3'600'000}}
                                   .dump();
    handle = qv_engine_open(config.c_str(), nullptr, nullptr, nullptr);
    if (!handle) std::abort();
    // The rescan comes before any review is opened, so its cost stays out of the timed loop. The
    // reply is freed without being read.
    qv_string_free(qv_call(handle, "catalog.rescan", "{}"));
    params = Json{{"source", "import_file"}, {"path", list.string()}}.dump();
  }
  ~Setup() {
    qv_engine_close(handle);
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

void BM_ReviewOpenLargeAltRunList(benchmark::State& state) {
  // Static, so that the files, the engine and the scan are made once, before the loop, even if the
  // function is entered again.
  static Setup setup;
  for (auto _ : state) {
    char* reply = qv_call(setup.handle, "review.open", setup.params.c_str());
    // Only the qv_call above is timed, including the making of its reply text. Parsing that text
    // and closing the session are left out.
    state.PauseTiming();
    const Json opened = Json::parse(reply);
    qv_string_free(reply);
    if (!opened.value("ok", false)) std::abort();
    // Each opened session is closed before the next iteration, so sessions do not pile up in the
    // engine. The id comes from the parsed copy, which stays valid after the reply text is freed.
    const Json close = {{"session", opened["data"]["session"]}};
    qv_string_free(qv_call(setup.handle, "review.close", close.dump().c_str()));
    state.ResumeTiming();
  }
}
// Five opens are enough for a figure in the hundreds of milliseconds, and the fixed count keeps
// the run short.
BENCHMARK(BM_ReviewOpenLargeAltRunList)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
