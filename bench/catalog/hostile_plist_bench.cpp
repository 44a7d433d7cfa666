// The scan of a folder holding three ordinary applications and one bundle whose Info.plist is the worst a
// reader may meet: the largest lists of each hostile shape the reader still accepts, and larger ones it
// refuses. Each scan runs in a fresh process (this program run again), so that its peak memory is its own;
// "kept" is what the process still holds once the scan is over.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "../support/self_child.hpp"
#include "hostile_plists.hpp"
#include "quorvel_mac_core/catalog.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quorvel_mac_core::testing;

constexpr const char* kScanChild = "--plist-scan-child=";

void write_file(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string ordinary_info(int i) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>CFBundleIdentifier</key><string>com.bench.app" +
         std::to_string(i) +
         "</string>"
         "<key>CFBundleName</key><string>App " +
         std::to_string(i) +
         "</string>"
         "<key>CFBundlePackageType</key><string>APPL</string></dict></plist>\n";
}

class ScanFolder {
 public:
  explicit ScanFolder(const std::string* hostile) {
    std::string pattern = (fs::temp_directory_path() / "quorvel-plist-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    for (int i = 0; i < 3; ++i)
      write_file(root_ / ("App " + std::to_string(i) + ".app/Contents/Info.plist"), ordinary_info(i));
    if (hostile) write_file(root_ / "Hostile.app/Contents/Info.plist", *hostile);
  }
  ~ScanFolder() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

int scan_child(const fs::path& root) {
  const long before = quorvel_bench::status_kb("VmRSS:");
  const auto start = std::chrono::steady_clock::now();
  const auto found = quorvel_mac_core::catalog::scan({root});
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const long peak = quorvel_bench::status_kb("VmHWM:");
  const long after = quorvel_bench::status_kb("VmRSS:");
  std::printf("%f %ld %ld %zu\n", ms, peak - before, after - before, found.apps.size());
  return 0;
}

struct Figures {
  double ms = 0, peak_kb = 0, kept_kb = 0, apps = 0;
};

Figures scan_in_child(const fs::path& root) {
  const std::string text = quorvel_bench::output_of_self("plist-scan-child", kScanChild + root.string());
  Figures f;
  if (std::sscanf(text.c_str(), "%lf %lf %lf %lf", &f.ms, &f.peak_kb, &f.kept_kb, &f.apps) != 4) std::abort();
  return f;
}

using Shape = std::optional<std::string> (*)();

void BM_ScanWithOnePlist(benchmark::State& state, Shape shape) {
  const std::optional<std::string> plist = shape();
  const ScanFolder folder(plist ? &*plist : nullptr);
  Figures f;
  for (auto _ : state) f = scan_in_child(folder.root());
  state.counters["scan_ms"] = f.ms;
  state.counters["peak_mb"] = f.peak_kb / 1024.0;
  state.counters["kept_mb"] = f.kept_kb / 1024.0;
  state.counters["apps"] = f.apps;
  state.counters["plist_kb"] = plist ? static_cast<double>(plist->size()) / 1024.0 : 0;
}

std::optional<std::string> none() { return std::nullopt; }
// Accepted: each at the edge of one bound (nodes, shared nodes, string bytes, file size).
std::optional<std::string> flat_binary() { return chain_binary({99'990}, binary_true); }
std::optional<std::string> shared_binary() { return chain_binary({380, 255}, binary_true); }
std::optional<std::string> shared_string() { return chain_binary({41'900}, binary_string(100)); }
std::optional<std::string> flat_true_xml() { return flat_xml(99'990, "<true/>"); }
std::optional<std::string> long_string_xml() {
  return flat_xml(1, "<string>" + std::string(1'040'000, 'x') + "</string>");
}
// Refused: past the bounds within the file size, and sizes the readers once accepted.
std::optional<std::string> shared_past_budget() { return chain_binary({260'000, 255}, binary_true); }
std::optional<std::string> flat_64mib() { return chain_binary({16'770'000}, binary_true); }
std::optional<std::string> dicts_64mib() { return flat_xml(9'580'000, "<dict/>"); }

#define SCAN_ROW(name, shape) \
  BENCHMARK_CAPTURE(BM_ScanWithOnePlist, name, shape)->Iterations(1)->Unit(benchmark::kMillisecond)
SCAN_ROW(baseline_3_apps, none);
SCAN_ROW(binary_99990_refs_to_true, flat_binary);
SCAN_ROW(binary_380_refs_to_array_of_255, shared_binary);
SCAN_ROW(binary_41900_refs_to_100_byte_string, shared_string);
SCAN_ROW(xml_99990_true, flat_true_xml);
SCAN_ROW(xml_1040000_byte_string, long_string_xml);
SCAN_ROW(refused_binary_260000_refs_to_array_of_255, shared_past_budget);
SCAN_ROW(refused_binary_64mib_refs_to_true, flat_64mib);
SCAN_ROW(refused_xml_64mib_dicts, dicts_64mib);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strncmp(argv[1], kScanChild, std::strlen(kScanChild)) == 0) {
    return scan_child(argv[1] + std::strlen(kScanChild));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
