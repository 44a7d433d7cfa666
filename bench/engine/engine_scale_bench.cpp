// The engine through quorvel.h at 10,000 and 100,000 commands with 2,000 application bundles: a save (with the
// cost of its verified backup shown apart), a no-open launch, one-letter keystrokes, keystrokes while saves and
// rescans run, engine open to the first search, the engine's peak memory above an empty engine, and the peak
// resident memory above the process's start over a session's workload, read from outside the process.
// Goals (Release, medians): save beyond its backup <= 15 / 40 ms, launch <= 5 / 8 ms, one-letter search p99
// <= 0.2 / 2 ms, any search p99 during saves and rescans <= 2x its quiet p99, peak memory <= 15 / 120 MB above
// an empty engine and <= 120 MB above the start at 100,000, open to the first search <= 150 / 900 ms.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <quorvel_store/store.hpp>

#include "../support/self_child.hpp"
#include "quorvel.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kApps = 2'000;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, int p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, values.size() * static_cast<std::size_t>(p) / 100)];
}

// Aliases and titles of a few shapes, some Chinese, so that normalising and pinyin do real work.
quorvel_core::Command sample_command(int i) {
  static const char* const words[] = {"code", "mail", "note", "term", "open", "docs", "git", "build"};
  static const char* const chinese[] = {"音乐", "地图", "银行", "文档", "邮件", "终端"};
  const std::string n = std::to_string(i);
  std::string title = i % 4 == 0 ? std::string(chinese[i % 6]) + " " + n : "Command " + n;
  auto command = quorvel_core::Command::create(std::string(words[i % 8]) + n, title, "/tmp/target" + n);
  if (i % 10 == 0) command.extra_aliases.push_back("x-" + n);
  return command;
}

struct Library {
  fs::path root;
  std::string config;

  explicit Library(int commands) {
    std::string pattern = (fs::temp_directory_path() / "qv-scale-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root = pattern;
    fs::create_directories(root / "data");
    fs::create_directories(root / "res");
    {
      auto store = quorvel_store::Store::open(root / "data/quorvel.db");
      if (!store) std::abort();
      std::vector<quorvel_core::Command> inserts;
      for (int i = 0; i < commands; ++i) inserts.push_back(sample_command(i));
      if (!store->apply_review({}, inserts, {}, false)) std::abort();
    }
    for (int i = 0; i < kApps; ++i) {
      fs::path plist = root / "apps" / ("App" + std::to_string(i) + ".app") / "Contents/Info.plist";
      fs::create_directories(plist.parent_path());
      std::ofstream(plist) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                              "<string>com.bench.app"
                           << i << "</string><key>CFBundleName</key><string>App " << i
                           << "</string><key>CFBundlePackageType</key><string>APPL</string></dict></plist>";
    }
    config = Json{{"mode", "dev"},
                  {"data_dir", (root / "data").string()},
                  {"resources_dir", (root / "res").string()},
                  {"no_open", true},
                  {"roots_override", {(root / "apps").string()}},
                  {"scan_delay_ms", 3'600'000}}
                 .dump();
    // Fills the app cache in mac.db, as after the first run.
    void* warm = qv_engine_open(config.c_str(), nullptr, nullptr, nullptr);
    if (!warm) std::abort();
    qv_string_free(qv_call(warm, "catalog.rescan", "{}"));
    qv_engine_close(warm);
  }
  ~Library() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Library& library(int commands) {
  static std::map<int, std::unique_ptr<Library>> built;
  auto& lib = built[commands];
  if (!lib) lib = std::make_unique<Library>(commands);
  return *lib;
}

void* open_engine(const Library& lib) {
  void* handle = qv_engine_open(lib.config.c_str(), nullptr, nullptr, nullptr);
  if (!handle) std::abort();
  return handle;
}

Json call(void* handle, const char* method, const std::string& params) {
  char* text = qv_call(handle, method, params.c_str());
  Json reply = Json::parse(text);
  qv_string_free(text);
  if (!reply.value("ok", false)) {
    std::fprintf(stderr, "%s failed: %s\n", method, reply.dump().c_str());
    std::abort();
  }
  return reply["data"];
}

void search(void* handle, const char* query) { qv_string_free(qv_search(handle, query, 50)); }

// Saves one command again with another title; `dto` follows the stored revision.
void save_once(void* handle, Json& dto, int round) {
  dto["title"] = "Saved " + std::to_string(round);
  dto = call(handle, "commands.save", Json{{"command", dto}}.dump())["command"];
}

// The verified copy every save makes of the library, timed on its own over the same file.
double backup_ms(const Library& lib) {
  auto store = quorvel_store::Store::open(lib.root / "data/quorvel.db");
  if (!store) std::abort();
  const fs::path target = lib.root / "bench-backup.db";
  const auto start = Clock::now();
  if (!store->backup(target)) std::abort();
  const double ms = ms_since(start);
  fs::remove(target);
  return ms;
}

// Each save is followed by a backup of its own, so that both see the same load on a shared machine.
void BM_Save(benchmark::State& state) {
  const Library& lib = library(static_cast<int>(state.range(0)));
  void* handle = open_engine(lib);
  Json dto = call(handle, "commands.get", R"({"id":42})");
  std::vector<double> saves;
  std::vector<double> backups;
  int round = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    save_once(handle, dto, ++round);
    saves.push_back(ms_since(start));
    state.PauseTiming();
    backups.push_back(backup_ms(lib));
    state.ResumeTiming();
  }
  qv_engine_close(handle);
  std::vector<double> beyond;
  for (std::size_t i = 0; i < saves.size(); ++i) beyond.push_back(saves[i] - backups[i]);
  state.counters["save_ms"] = percentile(saves, 50);
  state.counters["backup_ms"] = percentile(backups, 50);
  state.counters["beyond_backup_ms"] = percentile(beyond, 50);
}
BENCHMARK(BM_Save)->Arg(10'000)->Arg(100'000)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_Launch(benchmark::State& state) {
  void* handle = open_engine(library(static_cast<int>(state.range(0))));
  std::vector<double> launches;
  for (auto _ : state) {
    const auto start = Clock::now();
    call(handle, "launch", R"({"key":"cmd:42","query":"code4"})");
    launches.push_back(ms_since(start));
  }
  qv_engine_close(handle);
  state.counters["launch_ms"] = percentile(launches, 50);
}
BENCHMARK(BM_Launch)->Arg(10'000)->Arg(100'000)->Iterations(50)->Unit(benchmark::kMillisecond);

const char* const kOneLetter[] = {"c", "m", "n", "t", "o", "d", "g", "b", "x", "a"};
const char* const kAnyQuery[] = {"c", "co", "code", "code1", "code12", "app", "app 1", "x-1", "yy", "命令"};

template <std::size_t N>
std::vector<double> keystrokes(void* handle, const char* const (&queries)[N], int count) {
  std::vector<double> micros;
  micros.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    search(handle, queries[static_cast<std::size_t>(i) % N]);
    micros.push_back(ms_since(start) * 1000);
  }
  return micros;
}

void BM_OneLetterSearch(benchmark::State& state) {
  void* handle = open_engine(library(static_cast<int>(state.range(0))));
  std::vector<double> micros;
  for (auto _ : state) {
    auto round = keystrokes(handle, kOneLetter, 100);
    micros.insert(micros.end(), round.begin(), round.end());
  }
  qv_engine_close(handle);
  state.counters["p50_us"] = percentile(micros, 50);
  state.counters["p99_us"] = percentile(micros, 99);
}
BENCHMARK(BM_OneLetterSearch)->Arg(10'000)->Arg(100'000)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_SearchDuringSavesAndRescans(benchmark::State& state) {
  void* handle = open_engine(library(static_cast<int>(state.range(0))));
  const auto quiet = keystrokes(handle, kAnyQuery, 2'000);
  std::atomic<bool> done{false};
  std::thread saves([&] {
    Json dto = call(handle, "commands.get", R"({"id":43})");
    for (int round = 0; !done; ++round) save_once(handle, dto, round);
  });
  std::thread rescans([&] {
    while (!done) call(handle, "catalog.rescan", "{}");
  });
  std::vector<double> busy;
  for (auto _ : state) {
    auto round = keystrokes(handle, kAnyQuery, 100);
    busy.insert(busy.end(), round.begin(), round.end());
  }
  done = true;
  saves.join();
  rescans.join();
  qv_engine_close(handle);
  state.counters["quiet_p99_us"] = percentile(quiet, 99);
  state.counters["busy_p99_us"] = percentile(busy, 99);
  state.counters["busy_over_quiet"] = percentile(busy, 99) / std::max(percentile(quiet, 99), 1e-9);
}
BENCHMARK(BM_SearchDuringSavesAndRescans)->Arg(10'000)->Arg(100'000)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_OpenToFirstSearch(benchmark::State& state) {
  const Library& lib = library(static_cast<int>(state.range(0)));
  std::vector<double> opens;
  for (auto _ : state) {
    const auto start = Clock::now();
    void* handle = open_engine(lib);
    search(handle, "app");
    opens.push_back(ms_since(start));
    state.PauseTiming();
    qv_engine_close(handle);
    state.ResumeTiming();
  }
  state.counters["open_ms"] = percentile(opens, 50);
}
BENCHMARK(BM_OpenToFirstSearch)->Arg(10'000)->Arg(100'000)->Iterations(5)->Unit(benchmark::kMillisecond);

constexpr const char* kMemoryChild = "--engine-memory-child=";

// In a fresh process (this program run again), so that no memory the benchmark freed earlier is reused: the
// peak the engine adds by opening and searching, and with `work` also saving a few times and launching.
int memory_child(const std::string& config, bool work) {
  const long before = quorvel_bench::status_kb("VmRSS:");
  void* handle = qv_engine_open(config.c_str(), nullptr, nullptr, nullptr);
  if (!handle) return 1;
  search(handle, "c");
  if (work) {
    Json dto = call(handle, "commands.get", R"({"id":44})");
    for (int round = 0; round < 5; ++round) save_once(handle, dto, round);
    call(handle, "launch", R"({"key":"cmd:44"})");
    search(handle, "a");
  }
  const long peak = quorvel_bench::status_kb("VmHWM:");
  qv_engine_close(handle);
  std::printf("%ld\n", peak - before);
  return 0;
}

double child_peak_mb(const Library& lib, bool work) {
  const std::string arg = std::string(kMemoryChild) + (work ? "work:" : "open:") + lib.config;
  return std::strtod(quorvel_bench::output_of_self("engine-memory-child", arg).c_str(), nullptr) / 1024.0;
}

void BM_PeakMemoryAboveEmpty(benchmark::State& state) {
  const Library& lib = library(static_cast<int>(state.range(0)));
  const Library& empty = library(0);
  double above = 0;
  for (auto _ : state) above = child_peak_mb(lib, true) - child_peak_mb(empty, false);
  state.counters["peak_above_empty_mb"] = above;
}
BENCHMARK(BM_PeakMemoryAboveEmpty)->Arg(10'000)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- peak memory seen from outside the process ----

constexpr const char* kWorkloadChild = "--engine-workload-child=";

// Queries of each kind a user types: one letter, an alias's start, a whole alias, an extra alias, an
// application's name, pinyin initials and Chinese.
const std::vector<std::vector<const char*>> kQueryKinds = {
    {"c", "m", "n", "t", "o"}, {"cod", "mai", "no"}, {"code12", "mail1", "term3"}, {"x-1", "x-20"}, {"app", "app 1"},
    {"yy", "dt", "yinhang"},   {"音乐", "地图"},
};
constexpr int kSearchesPerKind = 150;
constexpr int kLaunches = 20;
constexpr int kSaves = 5;

bool wait_for_byte(int fd) {
  char byte = 0;
  return ::read(fd, &byte, 1) == 1;
}

bool send_byte(int fd) { return ::write(fd, "x", 1) == 1; }

// The workload a user's session brings, between two signals to the measuring parent: open, searches of every
// kind, launches, saves and a rescan. The engine stays open until the parent has read the peak.
int workload_child(const std::string& config) {
  if (!send_byte(STDOUT_FILENO) || !wait_for_byte(STDIN_FILENO)) return 1;
  void* handle = qv_engine_open(config.c_str(), nullptr, nullptr, nullptr);
  if (!handle) return 1;
  for (const auto& kind : kQueryKinds) {
    for (int i = 0; i < kSearchesPerKind; ++i) search(handle, kind[static_cast<std::size_t>(i) % kind.size()]);
  }
  for (int i = 0; i < kLaunches; ++i) {
    call(handle, "launch", Json{{"key", "cmd:" + std::to_string(40 + i)}, {"query", "code"}}.dump());
  }
  Json dto = call(handle, "commands.get", R"({"id":45})");
  for (int round = 0; round < kSaves; ++round) save_once(handle, dto, round);
  call(handle, "catalog.rescan", "{}");
  if (!send_byte(STDOUT_FILENO) || !wait_for_byte(STDIN_FILENO)) return 1;
  qv_engine_close(handle);
  return 0;
}

long child_status_kb(pid_t child, const char* field) {
  std::ifstream status("/proc/" + std::to_string(child) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  }
  std::abort();
}

// Resident memory of the child read by this process from /proc: at the child's start, before the engine opens,
// and the kernel's high-water mark once the workload is done.
double workload_peak_above_start_mb(const Library& lib) {
  int to_child[2];
  int from_child[2];
  if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) std::abort();
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(to_child[0], STDIN_FILENO);
    ::dup2(from_child[1], STDOUT_FILENO);
    for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) ::close(fd);
    const std::string arg = std::string(kWorkloadChild) + lib.config;
    ::execl("/proc/self/exe", "engine-workload-child", arg.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  if (!wait_for_byte(from_child[0])) std::abort();
  const long start = child_status_kb(child, "VmRSS:");
  if (!send_byte(to_child[1]) || !wait_for_byte(from_child[0])) std::abort();
  const long peak = child_status_kb(child, "VmHWM:");
  if (!send_byte(to_child[1])) std::abort();
  ::close(to_child[1]);
  ::close(from_child[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  return static_cast<double>(peak - start) / 1024.0;
}

void BM_WorkloadPeakAboveStart(benchmark::State& state) {
  const Library& lib = library(static_cast<int>(state.range(0)));
  double above = 0;
  for (auto _ : state) above = workload_peak_above_start_mb(lib);
  state.counters["peak_above_start_mb"] = above;
}
BENCHMARK(BM_WorkloadPeakAboveStart)->Arg(10'000)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]).starts_with(kMemoryChild)) {
    const std::string_view rest = std::string_view(argv[1]).substr(std::strlen(kMemoryChild));
    return memory_child(std::string(rest.substr(5)), rest.starts_with("work:"));
  }
  if (argc == 2 && std::string_view(argv[1]).starts_with(kWorkloadChild)) {
    return workload_child(std::string(std::string_view(argv[1]).substr(std::strlen(kWorkloadChild))));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
