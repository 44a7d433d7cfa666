// Import previews of a 10,000-line ALTRun list and a 10,000-command own export, and the apply of that export
// into a library of 10,000 commands (targets: preview ≤ 1 s, apply ≤ 3 s).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "quorvel_core/command_json.hpp"
#include "quorvel_core/strict_json.hpp"
#include "quorvel_runtime/import.hpp"
#include "quorvel_runtime/review_session.hpp"
#include "quorvel_runtime/service.hpp"

namespace {

namespace fs = std::filesystem;
using quorvel_core::Command;

// One size serves all three inputs: the ALTRun list, the own export and the library the export is
// applied to.
constexpr int kCount = 10000;

// The static local makes mkdtemp run once, so every caller shares one folder. The template is a
// writable array because mkdtemp replaces its X characters in place.
fs::path scratch() {
  static const fs::path dir = [] {
    char pattern[] = "/tmp/quorvel-import-bench-XXXXXX";
    return fs::path(::mkdtemp(pattern));
  }();
  return dir;
}

// The caller's alias prefix keeps the export and the library apart. With i = 3, "imp3" and "lib3"
// differ in alias and extra alias ("imp3-x", "lib3-x") but share the title and the target
// App3.app. Both fall in the category "工作" because 3 % 3 is 0, while i = 4 leaves it empty.
Command command(const std::string& alias, int i) {
  Command c = Command::create(alias, "命令 " + std::to_string(i), "/Applications/App" + std::to_string(i) + ".app");
  c.extra_aliases = {alias + "-x"};
  c.category = i % 3 == 0 ? "工作" : "";
  return c;
}

// The file is written on the first call only. The stream is destroyed when the lambda returns, so
// the rows are flushed before a caller gets the path.
const fs::path& altrun_list() {
  static const fs::path path = [] {
    const fs::path p = scratch() / "ShortCutList.txt";
    std::ofstream out(p, std::ios::binary);
    for (int i = 0; i < kCount; ++i) {
      // Row 7 reads F7||alias7|工具 7|C:\Program Files\Tool 7\tool.exe -x. Binary mode keeps the
      // CRLF ending exactly as written.
      out << "F" << i << "||alias" << i << "|工具 " << i << "|C:\\Program Files\\Tool " << i << "\\tool.exe -x\r\n";
    }
    return p;
  }();
  return path;
}

const fs::path& own_export() {
  static const fs::path path = [] {
    nlohmann::json commands = nlohmann::json::array();
    for (int i = 0; i < kCount; ++i)
      commands.push_back(quorvel_core::command_to_json(command("imp" + std::to_string(i), i)));
    const nlohmann::json document{{"format", "quorvel-command-export"}, {"version", 2}, {"commands", commands}};
    const fs::path p = scratch() / "commands.json";
    // The temporary stream closes at the end of this statement, so the JSON is complete on disk
    // before the path is returned.
    std::ofstream(p, std::ios::binary) << quorvel_core::dump_json(document);
    return p;
  }();
  return path;
}

void BM_PreviewAltrunList(benchmark::State& state) {
  for (auto _ : state) {
    // The apply benchmark passes the library's commands as the third argument; the empty list here
    // previews the file against no existing commands.
    auto preview = quorvel_runtime::import::build_preview(altrun_list(), scratch() / "quorvel.db", {}, true);
    if (!preview) state.SkipWithError(preview.error().c_str());
    benchmark::DoNotOptimize(preview);
  }
}
BENCHMARK(BM_PreviewAltrunList)->Unit(benchmark::kMillisecond);

void BM_PreviewOwnExport(benchmark::State& state) {
  for (auto _ : state) {
    auto preview = quorvel_runtime::import::build_preview(own_export(), scratch() / "quorvel.db", {}, true);
    if (!preview) state.SkipWithError(preview.error().c_str());
    benchmark::DoNotOptimize(preview);
  }
}
BENCHMARK(BM_PreviewOwnExport)->Unit(benchmark::kMillisecond);

// A fresh data folder holding a library of 10,000 commands.
fs::path library_of_ten_thousand(int round) {
  // Each round gets its own folder, so an apply never meets the commands a previous round
  // imported.
  const fs::path dir = scratch() / ("library-" + std::to_string(round));
  fs::create_directories(dir);
  auto store = quorvel_store::Store::open(dir / "quorvel.db");
  if (!store) return {};
  std::vector<Command> inserts;
  for (int i = 0; i < kCount; ++i) inserts.push_back(command("lib" + std::to_string(i), i));
  // All inserts go through a single apply_review call. The store is a local, so it is gone before
  // the caller opens a service on the same folder.
  if (!store->apply_review({}, inserts, {}, false)) return {};
  return dir;
}

// Only the apply is timed. Building the library, opening the service, the preview, the review
// session and its plan all happen while the timer is paused, and are repeated each round because
// the plan is moved into the apply.
void BM_ApplyExportIntoLibrary(benchmark::State& state) {
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path dir = library_of_ten_thousand(round++);
    auto service = quorvel_runtime::Service::open(dir);
    if (!service) {
      state.SkipWithError(service.error().c_str());
      break;
    }
    auto preview = quorvel_runtime::import::build_preview(own_export(), dir / "quorvel.db", service->commands(), true);
    std::vector<quorvel_runtime::review::ReviewCandidate> candidates;
    // Errors and warnings found by the preview travel with their row into the review session.
    for (const auto& row : preview->rows) candidates.push_back({"bench", row.command, row.error, row.warning});
    auto session = quorvel_runtime::review::ReviewSession::create(std::move(candidates), service->commands(),
                                                                  quorvel_runtime::review::ReviewMode::merge);
    auto plan = session->plan();
    state.ResumeTiming();

    // Waiting on the result keeps the timer running until the asynchronous apply has finished, not
    // merely until it was queued.
    auto outcome = service->wait(service->apply_review_async(std::move(*plan)));
    if (!outcome) state.SkipWithError(outcome.error().message.c_str());

    state.PauseTiming();
    fs::remove_all(dir);
    state.ResumeTiming();
  }
}
// The count is fixed because the untimed setup of each iteration, a new library of 10,000
// commands, is costly too.
BENCHMARK(BM_ApplyExportIntoLibrary)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
