// The import review window on a session of 10,000 rows: building the model and the window from the engine's
// answer (target <= 500 ms) and re-filtering the list for a search (target <= 50 ms). Only the rows in view
// have widgets. Runs offscreen; reports figures, never fails.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "quorvel_app/review/review_model.hpp"
#include "quorvel_app/review_views/review_view.hpp"

namespace {

using nlohmann::json;

constexpr int kRows = 10'000;

// Builds the session reply as JSON text, with keys running from 1 to `rows`. Each tenth row is a
// conflict resolved as "skip": for 10,000 rows that is keys 10, 20 and so on up to 10,000, so
// 1,000 conflicts among 9,000 ready rows.
std::string sessionOf(int rows) {
  json list = json::array();
  for (int i = 1; i <= rows; ++i) {
    const std::string alias = "cmd" + std::to_string(i);
    list.push_back({{"key", i},
                    {"checked", true},
                    {"status", i % 10 == 0 ? "conflict" : "ready"},
                    {"reason", nullptr},
                    {"resolution", i % 10 == 0 ? "skip" : "add"},
                    {"origin", "commands.json"},
                    {"edited", false},
                    {"conflict_with", nullptr},
                    {"command", {{"alias", alias}, {"title", "命令 " + alias}, {"target", "/usr/bin/" + alias}}}});
  }
  return json{{"session", 1},
              {"source", "import_file"},
              {"mode", "merge"},
              {"rows", list},
              {"summary", {{"add", rows}, {"overwrite", 0}, {"keep_both", 0}, {"skip", 0}}},
              {"can_apply", true},
              {"blocked_reason", nullptr}}
      .dump();
}

// Both callbacks run their task at once on the calling thread, so work the model hands to either
// has finished when the call returns and its cost falls inside the timed loop.
quorvel_app::Background inline_background() {
  return {[](std::function<void()> task) { task(); }, [](std::function<void()> task) { task(); }};
}

void OpenReviewWindow(benchmark::State& state) {
  // Built once before the loop, so generating the JSON is not part of the figure.
  const std::string reply = sessionOf(kRows);
  for (auto _ : state) {
    auto model = quorvel_app::review::ReviewModel::create(nullptr, reply, inline_background());
    quorvel_app::review_views::ReviewView view(
        model, [](std::int64_t) {}, [] {});
    view.resize(960, 620);
    view.show();
    // Handles the events that showing the window has queued, so they count towards this iteration.
    // The view is also destroyed within it.
    QApplication::processEvents();
    benchmark::DoNotOptimize(view.isVisible());
  }
  state.counters["rows"] = kRows;
}
BENCHMARK(OpenReviewWindow)->Unit(benchmark::kMillisecond);

void FilterReviewList(benchmark::State& state) {
  auto model = quorvel_app::review::ReviewModel::create(nullptr, sessionOf(kRows), inline_background());
  quorvel_app::review_views::ReviewView view(
      model, [](std::int64_t) {}, [] {});
  view.resize(960, 620);
  view.show();
  int turn = 0;
  for (auto _ : state) {
    // The text alternates, so no iteration repeats the search before it: turn 0 sets "命令 12", turn
    // 1 "cmd99", which begins 111 of the aliases (cmd99, cmd990 to cmd999, cmd9900 to cmd9999).
    model->setSearch(turn++ % 2 ? "cmd99" : "命令 12");
    QApplication::processEvents();
  }
}
BENCHMARK(FilterReviewList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must precede the QApplication, which picks its platform plugin when constructed. A value
  // already set in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
