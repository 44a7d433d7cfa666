// A save through the library service at 10,000 and 100,000 commands, beside the verified copy's own cost on the
// same file. Every save makes that copy (the online backup, then the integrity check of the copy), which grows
// with the library as it must; what a save costs beyond it (the write and its syncs, the index republication,
// trimming the rolling copies) should grow with the change, not with the library.
// Goal (Release, medians): beyond_copy_ms at 100,000 at most 30 ms above its figure at 10,000.
// Each save is followed by a copy of its own, timed apart on a second connection, so that both see the same
// load on a shared machine; beyond_copy_ms is the median of the per-pair differences. On a busy machine the
// copy's wall time varies by more than what lies beyond it, so the same is also measured in processor time: the
// writer thread's until the reply against the copy's on this thread (beyond_copy_cpu_ms; waits for the disk's
// syncs are not in it), and as the difference of the fastest save and the fastest copy (beyond_fastest_ms), the
// runs least disturbed by the rest of the machine.

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>

#include "quorvel_runtime/service.hpp"
#include "quorvel_store/store.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using quorvel_core::Command;
using quorvel_runtime::Service;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Processor time of the library's writer thread "quorvel-store" so far, from the scheduler's count in ns.
double writer_cpu_ms() {
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (name != "quorvel-store") continue;
    double ns = 0;
    std::ifstream(task.path() / "schedstat") >> ns;
    return ns / 1e6;
  }
  std::abort();
}

double thread_cpu_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

Command sample_command(int i) {
  const std::string n = std::to_string(i);
  Command command = Command::create("tool" + n, i % 4 == 0 ? "音乐 " + n : "Command " + n, "/tmp/target" + n);
  if (i % 10 == 0) command.extra_aliases.push_back("x-" + n);
  if (i % 7 == 0) command.category = "工作";
  return command;
}

// A data folder whose library holds `size` commands, filled in one transaction before the service opens it.
class Library {
 public:
  explicit Library(int size) {
    std::string pattern = (fs::temp_directory_path() / "quorvel-save-scale-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
    {
      auto store = quorvel_store::Store::open(database());
      if (!store) throw std::runtime_error(store.error());
      std::vector<Command> inserts;
      for (int i = 0; i < size; ++i) inserts.push_back(sample_command(i));
      if (!store->apply_review({}, inserts, {}, false)) throw std::runtime_error("fill");
    }
    auto opened = Service::open(dir_);
    if (!opened) throw std::runtime_error(opened.error());
    service_ = std::move(*opened);
  }
  ~Library() {
    auto finished = service_->writer_finished();
    service_.reset();
    finished.wait();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  const Service& service() const { return *service_; }
  fs::path database() const { return dir_ / "quorvel.db"; }
  fs::path scratch() const { return dir_ / "bench-copy.db"; }

 private:
  fs::path dir_;
  std::optional<Service> service_;
};

// One library at a time, so that its writer is the only thread named "quorvel-store".
Library& library(int size) {
  static std::unique_ptr<Library> built;
  static int built_size = -1;
  if (built_size != size) {
    built.reset();
    built = std::make_unique<Library>(size);
    built_size = size;
  }
  return *built;
}

struct Cost {
  double wall_ms = 0;
  double cpu_ms = 0;
};

// The verified copy a save makes, of the same file, through a connection of its own.
Cost copy_cost(const Library& lib) {
  auto store = quorvel_store::Store::open(lib.database());
  if (!store) std::abort();
  const auto start = Clock::now();
  const double cpu_start = thread_cpu_ms();
  if (!store->backup(lib.scratch())) std::abort();
  const Cost cost{ms_since(start), thread_cpu_ms() - cpu_start};
  fs::remove(lib.scratch());
  return cost;
}

void BM_SaveBesideItsCopy(benchmark::State& state) {
  Library& lib = library(static_cast<int>(state.range(0)));
  Command command = lib.service().commands().at(42);
  std::vector<Cost> saves;
  std::vector<Cost> copies;
  int round = 0;
  for (auto _ : state) {
    command.title = "改过 " + std::to_string(++round);
    const double cpu_start = writer_cpu_ms();
    const auto start = Clock::now();
    auto saved = lib.service().wait(lib.service().save_async(command));
    saves.push_back({ms_since(start), writer_cpu_ms() - cpu_start});
    if (!saved) {
      state.SkipWithError(saved.error().message.c_str());
      return;
    }
    command = saved->command;
    state.PauseTiming();
    copies.push_back(copy_cost(lib));
    state.ResumeTiming();
  }
  std::vector<double> wall;
  std::vector<double> cpu;
  std::vector<double> copy_wall;
  std::vector<double> copy_cpu;
  std::vector<double> beyond;
  std::vector<double> beyond_cpu;
  for (std::size_t i = 0; i < saves.size(); ++i) {
    wall.push_back(saves[i].wall_ms);
    cpu.push_back(saves[i].cpu_ms);
    copy_wall.push_back(copies[i].wall_ms);
    copy_cpu.push_back(copies[i].cpu_ms);
    beyond.push_back(saves[i].wall_ms - copies[i].wall_ms);
    beyond_cpu.push_back(saves[i].cpu_ms - copies[i].cpu_ms);
  }
  state.counters["save_ms"] = median(wall);
  state.counters["copy_ms"] = median(copy_wall);
  state.counters["beyond_copy_ms"] = median(beyond);
  state.counters["save_cpu_ms"] = median(cpu);
  state.counters["copy_cpu_ms"] = median(copy_cpu);
  state.counters["beyond_copy_cpu_ms"] = median(beyond_cpu);
  state.counters["beyond_fastest_ms"] =
      *std::min_element(wall.begin(), wall.end()) - *std::min_element(copy_wall.begin(), copy_wall.end());
}
BENCHMARK(BM_SaveBesideItsCopy)->Arg(10'000)->Arg(100'000)->Iterations(25)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
