// How many common Chinese application and command names a search finds by their full pinyin and by their
// initials (goal: at least 95% each); the time is that of indexing them all and searching each twice.

#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "quorvel_core/search_index.hpp"

namespace {

using quorvel_core::Command;
using quorvel_core::SearchIndex;

struct Name {
  std::string text, full, initials;
};

// Reads a list whose path the build supplies, one name per line: text, tab, full pinyin, tab,
// initials. A file that can't be opened yields an empty vector, which the benchmark has to check
// for.
std::vector<Name> common_names() {
  std::ifstream list(QUORVEL_COMMON_NAMES);
  std::vector<Name> names;
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line.starts_with('#')) continue;
    // Kept lines need both tabs. In 微信, tab, weixin, tab, wx the text takes 6 bytes, so first is 6
    // and second 13: substr(7, 6) gives weixin and substr(14) gives wx.
    const auto first = line.find('\t');
    const auto second = line.find('\t', first + 1);
    names.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1), line.substr(second + 1)});
  }
  return names;
}

void BM_CommonNamesFoundByPinyin(benchmark::State& state) {
  const std::vector<Name> names = common_names();
  if (names.empty()) {
    state.SkipWithError("common names list missing");
    return;
  }
  std::size_t by_full = 0, by_initials = 0;
  for (auto _ : state) {
    std::vector<Command> commands;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The alias is just x and a number, so the pinyin has to match through the title.
      Command c = Command::create("x" + std::to_string(i), names[i].text, "/x");
      c.id = static_cast<std::int64_t>(i + 1);
      commands.push_back(std::move(c));
    }
    const SearchIndex index = SearchIndex::new_with_usage(std::move(commands), {});
    // A name ranked below the first 50 hits counts as a miss.
    auto finds = [&](const std::string& query, std::int64_t id) {
      for (const auto& hit : index.search(query, 50)) {
        if (hit.command.id == id) return true;
      }
      return false;
    };
    // Reset on each pass; otherwise the percentages would grow with the number of iterations.
    by_full = by_initials = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const auto id = static_cast<std::int64_t>(i + 1);
      by_full += finds(names[i].full, id) ? 1 : 0;
      by_initials += finds(names[i].initials, id) ? 1 : 0;
    }
  }
  const double total = static_cast<double>(names.size());
  state.counters["names"] = total;
  state.counters["full_pinyin_pct"] = 100.0 * static_cast<double>(by_full) / total;
  state.counters["initials_pct"] = 100.0 * static_cast<double>(by_initials) / total;
}
BENCHMARK(BM_CommonNamesFoundByPinyin)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
