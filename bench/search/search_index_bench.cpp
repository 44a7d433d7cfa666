// The unified index at the size of a well-used Mac: 3,000 applications (some with Chinese names), 2,000 commands,
// the shipped system items and a few shortcuts. A cold build happens at start-up and after catalogue or command
// changes; the usage-only rebuild after every launch; a search on every keystroke.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "quorvel_mac_core/search.hpp"

namespace {

using namespace quorvel_mac_core;
using command_type::CommandType;

constexpr int kApps = 3000;
constexpr int kCommands = 2000;
// A fixed time rather than the clock's, so that every run builds the same usage records.
constexpr std::int64_t kNow = 1'700'000'000'000;

// The index arithmetic below takes remainders by 16 for this table and by 8 for the next one;
// those literals must follow the tables' lengths.
const char* const kWords[] = {"Visual", "Studio",   "Code",    "Terminal", "Photo",  "Editor", "Music", "Mail",
                              "Notes",  "Calendar", "Preview", "Safari",   "Chrome", "Slack",  "Zoom",  "Figma"};
const char* const kChinese[] = {"微信", "网易云音乐", "腾讯会议", "钉钉", "飞书", "备忘录", "计算器", "日历"};

// Everything but the system items is derived from loop counters, so repeated calls give equal
// sources and the benchmarks stay comparable.
search::Sources make_sources() {
  search::Sources s;
  for (int i = 0; i < kApps; ++i) {
    catalog::AppEntry entry;
    // The two remainders walk through all 256 word pairs before one repeats, and the number keeps
    // each stem unique: i = 35 gives words 3 and 2, "Terminal Code 35".
    const std::string stem = std::string(kWords[i % 16]) + " " + kWords[(i / 16) % 16] + " " + std::to_string(i);
    entry.bundle_id = "com.bench.app" + std::to_string(i);
    entry.key = "app:" + entry.bundle_id;
    entry.path = "/Applications/" + stem + ".app";
    entry.file_stem = stem;
    // Every fifth application gets a Chinese title and keeps its Latin stem as a second name; for
    // the others both names are the same text.
    entry.title = i % 5 == 0 ? std::string(kChinese[i % 8]) + std::to_string(i) : stem;
    entry.names = {entry.title, stem};
    s.apps.push_back(std::move(entry));
  }
  for (int i = 0; i < kCommands; ++i) {
    // 7 shares no factor with 16, so all the words still occur, in another order than among the
    // applications: i = 3 gives word 5, "Editor-3".
    const std::string alias = std::string(kWords[(i * 7) % 16]) + "-" + std::to_string(i);
    quorvel_core::Command command = quorvel_core::Command::create(alias, std::string(kChinese[i % 8]) + " " + alias,
                                                                  "https://example.com/" + alias);
    // Ids start at 1, so the "cmd:" usage keys below, 3 to 600, all belong to commands made here.
    command.id = i + 1;
    command.extra_aliases = {"x" + std::to_string(i)};
    s.commands.push_back(command_type::CommandDto{std::move(command), std::nullopt, CommandType::url});
  }
  // When the catalogue does not load, the system items stay empty and the benchmarks run without
  // them.
  auto items = system_items::load_catalog(std::filesystem::path(QUORVEL_SOURCE_DIR) / "resources");
  if (items) s.system_items = std::move(*items);
  for (int i = 0; i < 40; ++i) s.shortcuts.push_back("Shortcut " + std::to_string(i));
  // The highest key is 299 * 7 = 2093, below kApps, so each record belongs to an application.
  // Counts rise as times fall: the most launched is the one launched longest ago.
  for (int i = 0; i < 300; ++i) s.usage["app:com.bench.app" + std::to_string(i * 7)] = {i + 1, kNow - i * 60'000};
  for (int i = 1; i <= 200; ++i) s.usage["cmd:" + std::to_string(i * 3)] = {i, kNow - i * 3'600'000};
  return s;
}

void BM_BuildCold(benchmark::State& state) {
  const search::Sources sources = make_sources();
  for (auto _ : state) {
    state.PauseTiming();
    // The build is given its sources by move, so each iteration needs a fresh copy, made while the
    // clock is stopped.
    search::Sources copy = sources;
    state.ResumeTiming();
    auto index = search::UnifiedIndex::build(std::move(copy));
    benchmark::DoNotOptimize(index);
  }
}
BENCHMARK(BM_BuildCold)->Unit(benchmark::kMillisecond);

// The rebuild after one launch: the same sources with one more launch of one item.
void BM_BuildUsageChanged(benchmark::State& state) {
  const search::Sources sources = make_sources();
  auto previous = search::UnifiedIndex::build(sources);
  std::int64_t launches = 0;
  for (auto _ : state) {
    state.PauseTiming();
    search::Sources copy = sources;
    // 42 is a multiple of 7, so this application already has a usage record: the entry is
    // overwritten and the set of keys stays the same. The growing count makes each round differ
    // from the one before.
    copy.usage["app:com.bench.app42"] = {++launches, kNow + launches};
    state.ResumeTiming();
    auto index = search::UnifiedIndex::build(std::move(copy), previous);
    benchmark::DoNotOptimize(index);
    state.PauseTiming();
    // The new index becomes the base of the next rebuild. Replacing the old one while the clock is
    // stopped keeps its release out of the figure.
    previous = std::move(index);
    state.ResumeTiming();
  }
  // Taken from the last index built: 1 means that it reports reusing the entries of its
  // predecessor, so 0 shows that the figure is not that of the shortcut.
  state.counters["reused"] = previous->reused_entries() ? 1 : 0;
}
BENCHMARK(BM_BuildUsageChanged)->Unit(benchmark::kMillisecond);

// The rebuild a save makes: a library of `range(0)` commands given as the library's records (as the engine
// gives them), one of which is replaced by a new revision, against the index built before the save.
void BM_BuildOneCommandChanged(benchmark::State& state) {
  search::Sources sources = make_sources();
  std::vector<quorvel_core::Command> commands;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    const std::string alias = std::string(kWords[(i * 7) % 16]) + "-" + std::to_string(i);
    quorvel_core::Command command = quorvel_core::Command::create(alias, std::string(kChinese[i % 8]) + " " + alias,
                                                                  "https://example.com/" + alias);
    command.id = i + 1;
    commands.push_back(std::move(command));
  }
  // The commands are given only as records here; applications, system items, shortcuts and usage
  // stay as in the other benchmarks.
  sources.commands.clear();
  sources.command_records = quorvel_core::make_records(std::move(commands));
  auto previous = search::UnifiedIndex::build(sources);
  std::int64_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    search::Sources copy = sources;
    // A copy of the command, so that the record the previous index was built from keeps its old
    // title. Only the handle at position 42 is then replaced; the other records are carried over.
    quorvel_core::Command changed = copy.command_records[42]->command;
    changed.title = "Saved " + std::to_string(++round);
    copy.command_records[42] = quorvel_core::make_record(std::move(changed));
    // Keeps the base sources level with the index about to become the previous one, so the next
    // round edits the command as last saved.
    sources.command_records[42] = copy.command_records[42];
    state.ResumeTiming();
    auto index = search::UnifiedIndex::build(std::move(copy), previous);
    benchmark::DoNotOptimize(index);
    state.PauseTiming();
    previous = std::move(index);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildOneCommandChanged)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Every prefix of a few typed queries, one search per keystroke; p50/p99 over all keystrokes.
void BM_Keystroke(benchmark::State& state) {
  const auto index = search::UnifiedIndex::build(make_sources());
  const std::vector<std::string> typed = {"visual studio", "terminal",   "wx",        "weixin",  "微信",
                                          "钉钉",          "sys",        "网易",      "zoom-12", "notes",
                                          "xyzzy",         "shortcut 3", "code 1234", "fei shu"};
  std::vector<std::string> keystrokes;
  for (const std::string& query : typed) {
    // The prefixes grow by bytes, not characters: "微信" is six bytes in UTF-8 and gives six
    // queries, some of which end inside a character.
    for (std::size_t n = 1; n <= query.size(); ++n) keystrokes.push_back(query.substr(0, n));
  }
  std::vector<double> micros;
  std::size_t next = 0;
  for (auto _ : state) {
    // Goes round the list in typing order; the queries above make 93 keystrokes, so fewer
    // iterations than that leave the last ones out.
    const std::string& query = keystrokes[next++ % keystrokes.size()];
    // Each search is timed by itself because percentiles need the single samples, while the
    // benchmark's own timer yields only a total.
    const auto start = std::chrono::steady_clock::now();
    auto found = index->search(query, 50, std::nullopt);
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(found);
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) {
    state.counters["p50_us"] = micros[micros.size() / 2];
    // With 200 samples this is index 198; the minimum keeps the index inside the vector.
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters["max_us"] = micros.back();
  }
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
