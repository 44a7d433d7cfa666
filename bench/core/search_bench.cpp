// Keystroke search and index build over synthetic libraries of 1k, 10k and 100k commands: ASCII aliases made of
// words joined by separators, Chinese titles, extra aliases, and usage on every fifth command. The search
// benchmark replays what typing does (growing prefixes of aliases, pinyin initials and Chinese titles) and
// reports the median and 99th percentile of single searches with limit 50.

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "quorvel_core/search_index.hpp"

namespace {

using quorvel_core::Command;
using quorvel_core::SearchIndex;
using quorvel_core::UsageMap;

// A fixed clock: usage times are set back from it and searches are run at it, so the ages of past
// uses don't depend on the day of the run.
constexpr std::int64_t now_ms = 1'700'000'000'000;

// Common characters of application and tool names.
const std::vector<std::string> han = {
    "服", "务", "器", "终", "端", "文", "件", "夹", "浏", "览", "网", "页", "搜", "索", "音", "乐", "视", "频",
    "图", "片", "设", "置", "系", "统", "开", "发", "工", "具", "代", "码", "编", "辑", "日", "历", "邮", "箱",
    "笔", "记", "备", "忘", "录", "计", "算", "天", "气", "地", "图", "翻", "译", "词", "典", "下", "载", "上",
    "传", "同", "步", "云", "盘", "数", "据", "库", "管", "理", "监", "控", "测", "试", "部", "署", "项", "目",
    "会", "议", "聊", "新", "闻", "阅", "读", "播", "放", "录", "屏", "截", "剪", "贴", "板", "密", "钥"};

class Library {
 public:
  // The constant seed gives the same commands and keystrokes on every run of one build. Queries
  // draw from the same generator, so they also depend on how many commands were made first.
  explicit Library(std::size_t size) : random_(42) {
    for (std::size_t i = 0; i < size; ++i) {
      Command c = Command::create(alias(i), title(), "/Applications/Tool " + std::to_string(i) + ".app");
      c.id = static_cast<std::int64_t>(i + 1);
      for (int n = pick(4); n > 0; --n) c.extra_aliases.push_back(word() + std::to_string(pick(100)));
      commands.push_back(std::move(c));
      // A count of 1 to 200 and a time 0 to 59 days before now_ms. The LL matters: 59 days is
      // 5'097'600'000 ms, too large for a 32-bit int.
      if (i % 5 == 0) usage[static_cast<std::int64_t>(i + 1)] = {1 + pick(200), now_ms - pick(60) * 86'400'000LL};
    }
  }

  // What a user types: every prefix of a few aliases, of pinyin initials and of Chinese titles.
  std::vector<std::string> keystrokes(std::size_t count) {
    std::vector<std::string> out;
    while (out.size() < count) {
      const Command& c = commands[static_cast<std::size_t>(pick(static_cast<int>(commands.size())))];
      std::string typed;
      // Half of the draws type an alias, a quarter three random consonants standing for pinyin
      // initials, and a quarter the first 6 bytes of a title, which are two Chinese characters.
      switch (pick(4)) {
        case 0:
        case 1: typed = c.alias; break;
        case 2: typed = word().substr(0, 1) + word().substr(0, 1) + word().substr(0, 1); break;
        default: typed = c.title.substr(0, 6); break;
      }
      for (std::size_t n = 1; n <= std::min<std::size_t>(typed.size(), 7) && out.size() < count; ++n) {
        // A prefix is dropped if the byte after it continues a character. For the 6 bytes of 服务
        // only n = 3 and n = 6 remain; at n = 6, typed[n] reads the string's terminating null,
        // which is allowed.
        if ((static_cast<unsigned char>(typed[n]) & 0xC0) == 0x80) continue;  // whole characters only
        out.push_back(typed.substr(0, n));
      }
    }
    return out;
  }

  std::vector<Command> commands;
  UsageMap usage;

 private:
  // The bound must be above zero, so keystrokes() needs a library with at least one command.
  int pick(int bound) { return static_cast<int>(random_() % static_cast<unsigned>(bound)); }

  // One to three consonant-vowel pairs, which look like pinyin syllables; the first letter is a
  // consonant, as keystrokes() relies on for its initials.
  std::string word() {
    static const std::string consonants = "bcdfghjklmnprstvwz";
    static const std::string vowels = "aeiou";
    std::string w;
    for (int n = 1 + pick(3); n > 0; --n) {
      w += consonants[static_cast<std::size_t>(pick(static_cast<int>(consonants.size())))];
      w += vowels[static_cast<std::size_t>(pick(static_cast<int>(vowels.size())))];
    }
    return w;
  }

  // Two or three words and a number from 0 to 96, such as ba-ko3 for i = 100. Numbers recur every
  // 97 commands, so aliases aren't guaranteed to be unique; the ids are.
  std::string alias(std::size_t i) {
    static const char separators[] = {'-', '.', '_'};
    std::string a = word();
    for (int n = 1 + pick(2); n > 0; --n) a += separators[pick(3)] + word();
    return a + std::to_string(i % 97);
  }

  // Two to six characters of 3 bytes each in UTF-8, so that a cut at 6 bytes falls between
  // characters.
  std::string title() {
    std::string t;
    for (int n = 2 + pick(5); n > 0; --n) t += han[static_cast<std::size_t>(pick(static_cast<int>(han.size())))];
    return t;
  }

  std::mt19937 random_;
};

void BM_SearchKeystroke(benchmark::State& state) {
  Library library(static_cast<std::size_t>(state.range(0)));
  // Passed without std::move because keystrokes() still picks from library.commands below.
  const SearchIndex index = SearchIndex::new_with_usage(library.commands, library.usage);
  const std::vector<std::string> queries = library.keystrokes(2000);
  std::vector<double> micros;
  micros.reserve(1 << 16);
  std::size_t next = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto hits = index.search_at(queries[next], 50, now_ms);
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(hits);
    // Stored after the end time is taken, so growth of the vector stays out of the single-search
    // figures, though it counts in the time the benchmark library reports.
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    next = (next + 1) % queries.size();
  }
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  // With 2000 samples this is index 1980 of the sorted times.
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
  state.counters["max_us"] = micros.back();
}
BENCHMARK(BM_SearchKeystroke)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_BuildIndex(benchmark::State& state) {
  Library library(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // The index is destroyed at the end of each pass, so the reported time covers tearing it down
    // as well as building it.
    SearchIndex index = SearchIndex::new_with_usage(library.commands, library.usage);
    benchmark::DoNotOptimize(index);
  }
}
BENCHMARK(BM_BuildIndex)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
