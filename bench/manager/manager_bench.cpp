// The command manager over a library of 10,000 commands (a scripted engine answers at once, so the figures are the
// front end's own; bench/manager/manager_window_bench.cpp measures the real program from outside): opening the window
// with its list, one keystroke in the search field, and how many widgets the list builds for its rows while scrolling
// (none: rows are painted). Targets: open <= 300 ms, search <= 16 ms.

#include <QApplication>
#include <QListView>
#include <QScrollBar>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "quorvel_app/manager/list_reply.hpp"
#include "quorvel_app/manager/testing/fake_app_lookup.hpp"
#include "quorvel_app/manager/testing/fake_file_picker.hpp"
#include "quorvel_app/manager_views/manager_view.hpp"
#include "quorvel_app/shell/settings.hpp"
#include "quorvel_app/shell/testing/fake_clock.hpp"
#include "quorvel_app/shell/testing/fake_engine.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/testing/manual_work_queue.hpp"

namespace {

using nlohmann::json;
using namespace quorvel_app;

constexpr int libraryCommands = 10'000;

struct Library {
  Library() {
    json rows = json::array();
    for (int i = 1; i <= libraryCommands; ++i) {
      rows.push_back({{"id", i},
                      {"alias", "cmd" + std::to_string(i)},
                      {"extra_aliases", json::array()},
                      {"category", i % 7 == 0 ? "工作" : ""},
                      {"title", "命令 " + std::to_string(i)},
                      {"target", "/Applications/App" + std::to_string(i) + ".app"},
                      {"kind", "open"},
                      {"args", json::array()},
                      {"working_dir", ""},
                      {"env", json::object()},
                      {"enabled", i % 11 != 0},
                      {"revision", 1},
                      {"command_type", "app"},
                      {"binding", nullptr}});
    }
    all = json{{"ok", true}, {"data", {{"commands", rows}}}}.dump();
    // A keystroke that narrows the list to a tenth, as the engine's filter would.
    json some = json::array();
    for (int i = 0; i < libraryCommands; i += 10) some.push_back(rows[static_cast<std::size_t>(i)]);
    narrowed = json{{"ok", true}, {"data", {{"commands", some}}}}.dump();
    fake.setHandler("commands.list", [this](const std::string& params) {
      return std::optional<std::string>(json::parse(params).value("filter", "").empty() ? all : narrowed);
    });
    fake.replyData("commands.categories", {{"categories", {"工作"}}});
    fake.replyData("settings.get", Settings{}.toJson());
    fake.replyError("account.state", "network", "网络不可用");
    engine = fake.open(mainQueue);
  }
  manager::EditorServices services() {
    return {engine,
            mainQueue,
            workQueue,
            clock,
            std::make_shared<manager::testing::FakeAppLookup>(),
            std::make_shared<manager::testing::FakeFilePicker>(),
            &center};
  }

  std::string all;
  std::string narrowed;
  testing::FakeEngine fake;
  std::shared_ptr<testing::ManualMainQueue> mainQueue = std::make_shared<testing::ManualMainQueue>();
  std::shared_ptr<testing::ManualWorkQueue> workQueue = std::make_shared<testing::ManualWorkQueue>();
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  NotificationCenter center;
  std::shared_ptr<Engine> engine;
};

Library& library() {
  static Library shared;
  return shared;
}

// The rows are loaded in the background: the queues run the load and bring its rows to the window.
void deliverLoad() {
  library().workQueue->runAll();
  library().mainQueue->runAll();
  QApplication::processEvents();
}

void BM_OpenManagerWithList(benchmark::State& state) {
  for (auto _ : state) {
    auto model = manager::ManagerModel::make(library().services());
    manager_views::ManagerView view(model, [] { return std::optional<std::string>(); });
    view.resize(1000, 640);
    view.show();
    deliverLoad();
    benchmark::DoNotOptimize(model->commands().size());
  }
}
BENCHMARK(BM_OpenManagerWithList)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State& state) {
  auto model = manager::ManagerModel::make(library().services());
  manager_views::ManagerView view(model, [] { return std::optional<std::string>(); });
  view.resize(1000, 640);
  view.show();
  deliverLoad();
  bool narrowed = false;
  for (auto _ : state) {
    narrowed = !narrowed;
    model->setFilter(narrowed ? "c" : "");
    // The engine's answer comes back through the queues; the figure includes reading and showing it.
    library().workQueue->runAll();
    library().mainQueue->runAll();
    QApplication::processEvents();
  }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

// The model's own share of a keystroke: reading the rows of a 10,000-command reply.
void BM_ReadListReply(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(manager::rowsFromListReply(library().all));
}
BENCHMARK(BM_ReadListReply)->Unit(benchmark::kMillisecond);

void BM_ScrollRowWidgets(benchmark::State& state) {
  auto model = manager::ManagerModel::make(library().services());
  manager_views::ManagerView view(model, [] { return std::optional<std::string>(); });
  view.resize(1000, 640);
  view.show();
  deliverLoad();
  auto* list = view.findChild<QListView*>("manager.list");
  int step = 0;
  for (auto _ : state) {
    list->verticalScrollBar()->setValue((step++ * 997) % list->verticalScrollBar()->maximum());
    list->viewport()->repaint();
  }
  state.counters["row_widgets"] = static_cast<double>(list->viewport()->findChildren<QWidget*>().size());
}
BENCHMARK(BM_ScrollRowWidgets)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
