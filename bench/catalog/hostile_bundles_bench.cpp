// The engine through quorvel.h over a folder of 2,000 hostile application bundles, beside 2,000 ordinary
// bundles whose ten lists are just as large and an empty folder. A third of the hostile bundles carry names of
// up to a megabyte in every list a bundle's names come from (Info.plist, InfoPlist.loctable and eight
// InfoPlist.strings); a third carry lists made of entity references (&lt;, &amp;, &#x4E2D;, ...) in the
// loctable and every .strings file; a third an Info.plist made of them. Each figure comes from a fresh process
// (this program run again) with a fresh data folder, so that the scan is a first scan and the memory its own:
// the peak and the resident memory after the scan and the searches, above those of the empty folder; the
// first scan; mac.db and its write-ahead log; a keystroke's search; and closing the engine one second into a
// scan that runs from the start.
// Goals: at most +50 MB kept over the empty catalogue, mac.db a few MB larger, a keystroke within the
// launcher's budget, and the hostile folder scanned about as fast as the ordinary one.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/self_child.hpp"
#include "hostile_plists.hpp"
#include "quorvel.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using quorvel_mac_core::testing::entity_string_xml;
using quorvel_mac_core::testing::xml_head;

constexpr int kBundles = 2'000;
constexpr const char* kLanguages[] = {"zh-Hans", "zh_CN", "zh-CN", "zh_Hans", "zh", "en", "English", "Base"};
constexpr const char* kEntities[] = {"&lt;", "&amp;", "&#x4E2D;", "&quot;", "&#20013;", "&gt;", "&apos;", "&#x1F600;"};

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void write_file(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// `bytes` of text that search has real work with: Chinese and Latin words, numbered so that no two are alike.
std::string name_text(const std::string& head, std::size_t bytes) {
  std::string out = head;
  for (int i = 0; out.size() < bytes; ++i) out += (i % 3 == 0 ? " 应用名字" : " name") + std::to_string(i);
  return out;
}

std::string string_entry(const std::string& key, const std::string& value) {
  return "<key>" + key + "</key><string>" + value + "</string>";
}

std::string plist_of(const std::string& body) {
  return xml_head + "<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

std::string info_plist(const std::string& id, const std::string& body) {
  return plist_of(string_entry("CFBundleIdentifier", id) + string_entry("CFBundlePackageType", "APPL") + body);
}

// The files bundles share through hard links (each bundle reads them as its own), and the Info.plist each
// bundle gets.
class Folder {
 public:
  enum class Kind { empty, ordinary, hostile };

  explicit Folder(Kind kind) {
    std::string pattern = (fs::temp_directory_path() / "quorvel-hostile-bundles-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    base_ = pattern;
    fs::create_directories(apps());
    if (kind == Kind::ordinary) make_ordinary();
    if (kind == Kind::hostile) make_hostile();
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }
  fs::path apps() const { return base_ / "apps"; }
  const fs::path& base() const { return base_; }

 private:
  fs::path shared(const std::string& name, const std::string& bytes) {
    const fs::path file = base_ / "shared" / name;
    write_file(file, bytes);
    return file;
  }

  // One bundle with links to the shared loctable and .strings files; its Info.plist written, or linked when
  // `info` names a shared file.
  void bundle(const std::string& name, const std::string& info, const fs::path& loctable,
              const std::vector<fs::path>& strings, bool info_is_shared = false) {
    const fs::path contents = apps() / (name + ".app") / "Contents";
    fs::create_directories(contents / "Resources");
    if (info_is_shared) {
      fs::create_hard_link(info, contents / "Info.plist");
    } else {
      write_file(contents / "Info.plist", info);
    }
    fs::create_hard_link(loctable, contents / "Resources/InfoPlist.loctable");
    for (std::size_t i = 0; i < strings.size(); ++i) {
      const fs::path lproj = contents / "Resources" / (std::string(kLanguages[i]) + ".lproj");
      fs::create_directories(lproj);
      fs::create_hard_link(strings[i], lproj / "InfoPlist.strings");
    }
  }

  // Lists of a megabyte with short names and one long string nobody reads.
  void make_ordinary() {
    const std::string junk = string_entry("Junk", std::string(1'000'000, 'x'));
    std::string loctable;
    for (const char* language : kLanguages) {
      loctable +=
          "<key>" + std::string(language) + "</key><dict>" + string_entry("CFBundleDisplayName", "应用") + "</dict>";
    }
    const fs::path loc = shared("ordinary.loctable", plist_of(loctable + junk));
    std::vector<fs::path> strings;
    for (const char* language : kLanguages) {
      strings.push_back(shared(std::string("ordinary-") + language + ".strings",
                               plist_of(string_entry("CFBundleDisplayName", std::string("App ") + language) + junk)));
    }
    // Without an identifier each bundle is its own application, keyed by its path.
    const fs::path info = shared("ordinary.plist", plist_of(string_entry("CFBundlePackageType", "APPL") +
                                                            string_entry("CFBundleName", "Ordinary") + junk));
    for (int i = 0; i < kBundles; ++i) bundle("Ordinary " + std::to_string(i), info.string(), loc, strings, true);
  }

  void make_hostile() {
    // Long names: 16 in the loctable, 16 in the .strings files (old-style text), 2 in each Info.plist.
    std::string loctable;
    for (const char* language : kLanguages) {
      const std::string lang(language);
      loctable += "<key>" + lang + "</key><dict>" +
                  string_entry("CFBundleDisplayName", name_text("loctable display " + lang, 60'000)) +
                  string_entry("CFBundleName", name_text("loctable name " + lang, 60'000)) + "</dict>";
    }
    const fs::path long_loctable = shared("long.loctable", plist_of(loctable));
    std::vector<fs::path> long_strings;
    for (const char* language : kLanguages) {
      const std::string lang(language);
      long_strings.push_back(shared("long-" + lang + ".strings",
                                    "\"CFBundleDisplayName\" = \"" + name_text("strings display " + lang, 500'000) +
                                        "\";\n\"CFBundleName\" = \"" + name_text("strings name " + lang, 500'000) +
                                        "\";\n"));
    }
    // Entity references: a megabyte of one kind in each list.
    const fs::path entity_loctable = shared("entity.loctable", entity_string_xml("zh-Hans", "&amp;", 1'000'000));
    std::vector<fs::path> entity_strings;
    for (std::size_t i = 0; i < std::size(kLanguages); ++i) {
      entity_strings.push_back(shared("entity-" + std::to_string(i) + ".strings",
                                      entity_string_xml("CFBundleDisplayName", kEntities[i], 1'000'000)));
    }
    const fs::path entity_info = shared("entity.plist", entity_string_xml("CFBundleName", "&lt;", 1'000'000));
    for (int i = 0; i < kBundles; ++i) {
      const std::string n = std::to_string(i);
      switch (i % 3) {
        case 0:
          bundle(
              "Long " + n,
              info_plist("com.bench.long." + n, string_entry("CFBundleDisplayName", name_text("显示 " + n, 300'000)) +
                                                    string_entry("CFBundleName", name_text("Name " + n, 700'000))),
              long_loctable, long_strings);
          break;
        case 1:
          bundle("Entities " + n, info_plist("com.bench.entities." + n, string_entry("CFBundleName", "Entities " + n)),
                 entity_loctable, entity_strings);
          break;
        default: bundle("Entity Info " + n, entity_info.string(), entity_loctable, entity_strings, true); break;
      }
    }
  }

  fs::path base_;
};

const Folder& folder(Folder::Kind kind) {
  static std::map<Folder::Kind, std::unique_ptr<Folder>> made;
  auto& f = made[kind];
  if (!f) f = std::make_unique<Folder>(kind);
  return *f;
}

std::string engine_config(const fs::path& data, const fs::path& apps, std::uint64_t scan_delay_ms) {
  fs::create_directories(data / "data");
  fs::create_directories(data / "res");
  return Json{{"mode", "dev"},   {"data_dir", (data / "data").string()}, {"resources_dir", (data / "res").string()},
              {"no_open", true}, {"roots_override", {apps.string()}},    {"scan_delay_ms", scan_delay_ms}}
      .dump();
}

Json call(void* handle, const char* method, const char* params) {
  char* text = qv_call(handle, method, params);
  Json reply = Json::parse(text);
  qv_string_free(text);
  if (!reply.value("ok", false)) {
    std::fprintf(stderr, "%s failed: %s\n", method, reply.dump().c_str());
    std::abort();
  }
  return reply["data"];
}

double file_mb(const fs::path& file) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  return error ? 0 : static_cast<double>(size) / (1 << 20);
}

constexpr const char* kScanChild = "--hostile-scan-child=";
constexpr const char* kCloseChild = "--hostile-close-child=";
const char* const kQueries[] = {"n", "na", "name", "应用", "yingyong", "ent", "long 1", "xs", "ordinary", "显示"};

// Opens the engine on a fresh data folder, runs the first scan and a round of keystrokes, and prints what it
// measured: scan ms, keystroke p50 and max ms, peak and resident KB, mac.db and WAL MB, apps listed.
int scan_child(const fs::path& apps) {
  const fs::path data = fs::path(apps).parent_path() / ("data-" + std::to_string(::getpid()));
  const std::string config = engine_config(data, apps, 3'600'000);
  void* handle = qv_engine_open(config.c_str(), nullptr, nullptr, nullptr);
  if (!handle) return 1;
  const auto start = Clock::now();
  call(handle, "catalog.rescan", "{}");
  const double scan_ms = ms_since(start);
  std::vector<double> searches;
  for (int round = 0; round < 5; ++round) {
    for (const char* query : kQueries) {
      const auto begin = Clock::now();
      qv_string_free(qv_search(handle, query, 50));
      searches.push_back(ms_since(begin));
    }
  }
  std::sort(searches.begin(), searches.end());
  const Json status = call(handle, "catalog.status", "{}");
  const long rss = quorvel_bench::status_kb("VmRSS:");
  const long peak = quorvel_bench::status_kb("VmHWM:");
  const double db = file_mb(data / "data/mac.db");
  const double wal = file_mb(data / "data/mac.db-wal");
  qv_engine_close(handle);
  std::error_code ignored;
  fs::remove_all(data, ignored);
  std::printf("%f %f %f %ld %ld %f %f %zu\n", scan_ms, searches[searches.size() / 2], searches.back(), peak, rss, db,
              wal, status["apps"].get<std::size_t>());
  return 0;
}

// Opens the engine with its scan starting at once and closes it a second into the scan; prints the close's ms
// and whether the scan was still running when the close began.
int close_child(const fs::path& apps) {
  const fs::path data = fs::path(apps).parent_path() / ("data-" + std::to_string(::getpid()));
  const std::string config = engine_config(data, apps, 0);
  void* handle = qv_engine_open(config.c_str(), nullptr, nullptr, nullptr);
  if (!handle) return 1;
  const auto opened = Clock::now();
  while (!call(handle, "catalog.status", "{}")["scanning"].get<bool>() && ms_since(opened) < 5'000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const bool scanning = call(handle, "catalog.status", "{}")["scanning"].get<bool>();
  const auto start = Clock::now();
  qv_engine_close(handle);
  const double close_ms = ms_since(start);
  std::error_code ignored;
  fs::remove_all(data, ignored);
  std::printf("%f %d\n", close_ms, scanning ? 1 : 0);
  return 0;
}

struct ScanFigures {
  double scan_ms = 0, search_p50_ms = 0, search_max_ms = 0, peak_kb = 0, rss_kb = 0, db_mb = 0, wal_mb = 0, apps = 0;
};

ScanFigures scan_figures(Folder::Kind kind) {
  static std::map<Folder::Kind, ScanFigures> measured;
  if (const auto it = measured.find(kind); it != measured.end()) return it->second;
  const std::string arg = kScanChild + folder(kind).apps().string();
  const std::string text = quorvel_bench::output_of_self("hostile-scan-child", arg);
  ScanFigures f;
  if (std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf", &f.scan_ms, &f.search_p50_ms, &f.search_max_ms,
                  &f.peak_kb, &f.rss_kb, &f.db_mb, &f.wal_mb, &f.apps) != 8) {
    std::abort();
  }
  return measured[kind] = f;
}

void BM_FirstScan(benchmark::State& state, Folder::Kind kind) {
  ScanFigures f, empty;
  for (auto _ : state) {
    empty = scan_figures(Folder::Kind::empty);
    f = scan_figures(kind);
  }
  state.counters["apps"] = f.apps;
  state.counters["scan_ms"] = f.scan_ms;
  state.counters["peak_above_empty_mb"] = (f.peak_kb - empty.peak_kb) / 1024.0;
  state.counters["kept_above_empty_mb"] = (f.rss_kb - empty.rss_kb) / 1024.0;
  state.counters["macdb_mb"] = f.db_mb;
  state.counters["wal_mb"] = f.wal_mb;
  state.counters["macdb_above_empty_mb"] = f.db_mb + f.wal_mb - empty.db_mb - empty.wal_mb;
  state.counters["search_p50_ms"] = f.search_p50_ms;
  state.counters["search_max_ms"] = f.search_max_ms;
}

void BM_CloseDuringScan(benchmark::State& state, Folder::Kind kind) {
  double close_ms = 0, scanning = 0;
  for (auto _ : state) {
    const std::string arg = kCloseChild + folder(kind).apps().string();
    const std::string text = quorvel_bench::output_of_self("hostile-close-child", arg);
    if (std::sscanf(text.c_str(), "%lf %lf", &close_ms, &scanning) != 2) std::abort();
  }
  state.counters["close_ms"] = close_ms;
  state.counters["still_scanning"] = scanning;
}

BENCHMARK_CAPTURE(BM_FirstScan, empty_folder, Folder::Kind::empty)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstScan, ordinary_2000_near_limit, Folder::Kind::ordinary)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstScan, hostile_2000, Folder::Kind::hostile)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CloseDuringScan, hostile_2000, Folder::Kind::hostile)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (const auto* flag : {kScanChild, kCloseChild}) {
    if (argc == 2 && std::strncmp(argv[1], flag, std::strlen(flag)) == 0) {
      const fs::path apps = argv[1] + std::strlen(flag);
      return flag == kScanChild ? scan_child(apps) : close_child(apps);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
