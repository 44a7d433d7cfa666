// Reply time of a command save through the library service with 10k commands in the library: the writer's
// transaction, the index republication, and the rolling backup with its integrity check, as a caller waits for
// them. The library lives in the system's temporary folder, so the figure includes that disk's flushes; the
// "memory" variant puts it in /dev/shm, where flushes cost nothing, to show the work without the disk.

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <benchmark/benchmark.h>

#include "quorvel_runtime/service.hpp"

namespace {

using quorvel_core::Command;
using quorvel_runtime::Service;

Command synthetic(int i) {
  Command command = Command::create("cmd-" + std::to_string(i) + "-tool", "示例命令 " + std::to_string(i),
                                    "/Applications/Example " + std::to_string(i) + ".app");
  if (i % 3 == 0) command.extra_aliases = {"alt" + std::to_string(i)};
  if (i % 7 == 0) command.category = "工作";
  return command;
}

class Library {
 public:
  Library(int size, const std::filesystem::path& base) {
    std::string pattern = (base / "quorvel-save-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
    service_ = *Service::open(dir_);
    quorvel_runtime::review::ReviewPlan plan;
    for (int i = 0; i < size; ++i) plan.inserts.push_back(synthetic(i));
    if (!service_->wait(service_->apply_review_async(std::move(plan)))) throw std::runtime_error("fill");
  }
  ~Library() {
    auto finished = service_->writer_finished();
    service_.reset();
    finished.wait();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  const Service& service() const { return *service_; }

 private:
  std::filesystem::path dir_;
  std::optional<Service> service_;
};

std::filesystem::path base_for(const benchmark::State& state) {
  return state.range(0) == 1 ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
}

void update_at_10k(benchmark::State& state) {
  Library library(10'000, base_for(state));
  Command command = library.service().commands().at(5'000);
  int edits = 0;
  for (auto _ : state) {
    command.title = "改过 " + std::to_string(++edits);
    auto saved = library.service().wait(library.service().save_async(command));
    if (!saved) {
      state.SkipWithError(saved.error().message.c_str());
      break;
    }
    command = saved->command;
  }
}

void new_command_at_10k(benchmark::State& state) {
  Library library(10'000, base_for(state));
  int added = 0;
  for (auto _ : state) {
    auto saved = library.service().wait(library.service().save_async(synthetic(100'000 + ++added)));
    if (!saved) {
      state.SkipWithError(saved.error().message.c_str());
      break;
    }
  }
}

}  // namespace

void configure(benchmark::internal::Benchmark* bench) {
  bench->ArgName("memory")->Arg(0);
  if (std::filesystem::is_directory("/dev/shm")) bench->Arg(1);
  bench->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
}

BENCHMARK(update_at_10k)->Name("commands.save/update/10k")->Apply(configure);
BENCHMARK(new_command_at_10k)->Name("commands.save/new/10k")->Apply(configure);

BENCHMARK_MAIN();
