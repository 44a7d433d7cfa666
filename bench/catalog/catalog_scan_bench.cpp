// A full folder scan over 2,000 fake application bundles: every bundle costs one Info.plist read, one stat and
// the localised-name lookups, which is what a scan of a well-filled /Applications does.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "quorvel_mac_core/catalog.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int bundle_count = 2000;

class FakeApplications {
 public:
  FakeApplications() {
    std::string pattern = (fs::temp_directory_path() / "quorvel-scan-bench-XXXXXX").string();
    // mkdtemp fills in the X's in the string itself, so the path is copied to root_ only
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    for (int i = 0; i < bundle_count; ++i) {
      // Most bundles sit at the top, some in vendor folders, as in a real /Applications.
      const fs::path folder = i % 5 == 0 ? root_ / ("Vendor " + std::to_string(i % 40)) / "Suite" : root_;
      // Every fifth bundle goes two folders down: 45 lands in "Vendor 5/Suite". As those numbers
      // are multiples of 5, i % 40 takes eight values, giving 400 bundles in eight vendor folders
      // and 1,600 at the top.
      const fs::path contents = folder / ("App " + std::to_string(i) + ".app") / "Contents";
      fs::create_directories(contents / "Resources" / "zh-Hans.lproj");
      std::ofstream(contents / "Info.plist")
          << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
          << "<key>CFBundleIdentifier</key><string>com.bench.app" << i << "</string>"
          << "<key>CFBundleName</key><string>App " << i << "</string>"
          << "<key>CFBundlePackageType</key><string>APPL</string></dict></plist>\n";
      // A quarter of the bundles have a localised name; the others have an empty zh-Hans.lproj, so
      // a lookup there finds no file.
      if (i % 4 == 0) {
        std::ofstream(contents / "Resources" / "zh-Hans.lproj" / "InfoPlist.strings")
            << "\"CFBundleDisplayName\" = \"应用 " << i << "\";\n";
      }
    }
  }
  ~FakeApplications() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

void BM_FullScan2000Bundles(benchmark::State& state) {
  // The library may call this function several times while it settles on an iteration count;
  // static keeps the tree from being rebuilt each time.
  static FakeApplications apps;
  std::size_t found = 0;
  for (auto _ : state) {
    auto result = quorvel_mac_core::catalog::scan({apps.root()});
    found = result.apps.size();
    benchmark::DoNotOptimize(result);
  }
  // A count below 2,000 would mean that the scan left bundles out, and its time could not be
  // compared with a full one.
  state.counters["apps"] = static_cast<double>(found);
}
BENCHMARK(BM_FullScan2000Bundles)->Unit(benchmark::kMillisecond);

void BM_CatalogReplaceSource2000(benchmark::State& state) {
  static FakeApplications apps;
  // The scan runs once, outside the timed loop. The catalog starts with the same list that it is
  // given again, so the figure is for replacing a source with equal contents.
  const auto found = quorvel_mac_core::catalog::scan({apps.root()}).apps;
  quorvel_mac_core::catalog::Catalog catalog(found);
  for (auto _ : state) {
    benchmark::DoNotOptimize(catalog.replace_source(quorvel_mac_core::catalog::AppSource::Scan, found));
  }
}
BENCHMARK(BM_CatalogReplaceSource2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
