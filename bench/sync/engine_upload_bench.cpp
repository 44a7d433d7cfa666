// A first full upload of 10,000 commands by the engine's sync runner, through the real quorvel-sync helper and
// the loopback fake service, and keystroke searches made while that pass runs. Reports the pass's seconds and
// the p99 of a search, idle and during the pass.
// Then the same library with every command bound to an application (as app commands are): the first pass, the
// pass after it, a pass of one edit and a pass after every command was disabled, each with its seconds, the CPU
// seconds of the runner thread, the records it sent and how many of them the cloud already had.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <quorvel_runtime/service.hpp>

#include "quorvel.h"
#include "support/fake_cloud.hpp"
#include "support/helper_process.hpp"
#include "support/temp_dir.hpp"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int command_count = 10'000;

// Counts the passes that ended: a status that is not running after one that was (other changes, such as a
// save, also report the status).
struct Statuses {
  std::mutex mutex;
  std::condition_variable changed;
  int finished = 0;
  bool in_pass = false;
  bool ok = false;
  static void deliver(void* ctx, const char* text) {
    auto* self = static_cast<Statuses*>(ctx);
    json event = json::parse(text, nullptr, false);
    if (!event.is_object() || event.value("type", "") != "sync_status") return;
    {
      std::lock_guard lock(self->mutex);
      const bool running = event.value("running", true);
      if (running || !self->in_pass) {
        self->in_pass = running;
        return;
      }
      self->in_pass = false;
      ++self->finished;
      self->ok = event.value("ok", false);
    }
    self->changed.notify_all();
  }
};

json call(void* engine, const char* method, const json& params = json::object()) {
  char* text = qv_call(engine, method, params.dump().c_str());
  json out = json::parse(text);
  qv_string_free(text);
  return out;
}

double search_us(void* engine, const char* query) {
  const auto start = Clock::now();
  qv_string_free(qv_search(engine, query, 20));
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double p99(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

// Asks for a pass and waits (at most 10 minutes) for the status that ends it; whether it succeeded.
bool run_pass(void* engine, Statuses& statuses) {
  int before = 0;
  {
    std::lock_guard lock(statuses.mutex);
    before = statuses.finished;
  }
  call(engine, "sync.now");
  std::unique_lock lock(statuses.mutex);
  return statuses.changed.wait_for(lock, std::chrono::minutes(10), [&] { return statuses.finished > before; }) &&
         statuses.ok;
}

// A library of 10,000 commands, signed in with a registered device and sync switched on; the engine's
// configuration for it, or nothing when the library did not open.
std::optional<json> signed_in_library(const std::filesystem::path& home, quorvel_mac_sync::testing::FakeCloud& cloud) {
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::unsetenv("XDG_RUNTIME_DIR");
  const auto data_dir = home / "data";
  std::string install_id;
  std::shared_future<void> closed;
  {
    auto service = quorvel_runtime::Service::open(data_dir);
    if (!service) return std::nullopt;
    closed = service->writer_finished();
    quorvel_runtime::review::ReviewPlan plan;
    for (int i = 0; i < command_count; ++i) {
      plan.inserts.push_back(quorvel_core::Command::create("cmd" + std::to_string(i), "命令 " + std::to_string(i),
                                                           "/usr/bin/tool" + std::to_string(i)));
    }
    (void)service->apply_review_async(std::move(plan))->wait();
    install_id = service->sync_kv_get_async("install_id")->wait()->value().value_or("");
    cloud.set_password("bench@example.com", "sign-in secret");
    quorvel_mac_sync::testing::HelperProcess helper(
        QUORVEL_SYNC_PROGRAM,
        {"--data-dir", data_dir.string(), "--server", cloud.base_url(), "--install-id", install_id}, home);
    helper.call("auth.password", {{"email", "bench@example.com"}, {"password", "sign-in secret"}});
    helper.call("keys.init", {{"password", "correct horse battery 电池"}});
    json device = helper.call("device.register", {{"name", "bench"}, {"installId", install_id}})["result"];
    helper.close_input();
    helper.wait();
    (void)service
        ->sync_kv_set_async({{"sync_enabled", "1"},
                             {"device_space_id", device.value("spaceId", "")},
                             {"device_id", device.value("deviceId", "")}})
        ->wait();
  }
  closed.wait();  // the engine opens the library only once this writer has let it go
  (void)std::filesystem::create_directories(home / "resources");
  std::filesystem::copy_file(std::filesystem::path(QUORVEL_SOURCE_DIR) / "resources/system-items.json",
                             home / "resources/system-items.json");
  return json{{"mode", "dev"},
              {"data_dir", data_dir.string()},
              {"resources_dir", (home / "resources").string()},
              {"no_open", true},
              {"roots_override", json::array()},
              {"sync_helper", QUORVEL_SYNC_PROGRAM},
              {"sync_server", cloud.base_url()},
              {"sync_start_delay_ms", 3'600'000}};
}

void BM_FirstFullUpload(benchmark::State& state) {
  quorvel_mac_sync::testing::TempDir home;
  quorvel_mac_sync::testing::FakeCloud cloud;
  const auto config = signed_in_library(home.path(), cloud);
  if (!config) return state.SkipWithError("library did not open");
  Statuses statuses;
  void* engine = qv_engine_open(config->dump().c_str(), &Statuses::deliver, &statuses, nullptr);
  if (!engine) return state.SkipWithError("engine did not open");

  const char* queries[] = {"c", "cm", "cmd", "cmd9", "cmd99", "命令"};
  std::vector<double> idle;
  for (int i = 0; i < 600; ++i) idle.push_back(search_us(engine, queries[i % 6]));

  for (auto _ : state) {
    std::atomic<bool> passing{true};
    std::vector<double> during;
    std::thread typist([&] {
      for (int i = 0; passing; ++i) {
        during.push_back(search_us(engine, queries[i % 6]));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    const auto start = Clock::now();
    const bool ok = run_pass(engine, statuses);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    passing = false;
    typist.join();
    state.SetIterationTime(seconds);
    state.counters["upload_s"] = seconds;
    state.counters["ok"] = ok ? 1 : 0;
    state.counters["search_p99_idle_us"] = p99(idle);
    state.counters["search_p99_during_us"] = p99(during);
  }
  qv_engine_close(engine);
}

BENCHMARK(BM_FirstFullUpload)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// CPU seconds the runner thread ("quorvel-sync-engine", cut to 15 bytes by the kernel) has used so far.
double runner_cpu_s() {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return 0;
  double seconds = 0;
  while (const dirent* entry = readdir(tasks)) {
    const std::string task = std::string("/proc/self/task/") + entry->d_name;
    std::string name;
    std::getline(std::ifstream(task + "/comm"), name);
    if (name != "quorvel-sync-en") continue;
    std::string stat;
    std::getline(std::ifstream(task + "/stat"), stat);
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; fields >> field && i <= 15; ++i) {
      if (i >= 14) ticks += std::stol(field);  // utime and stime
    }
    seconds += static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  closedir(tasks);
  return seconds;
}

// Records the cloud received in pushes since the requests were last cleared, and how many of them went on top
// of a revision the cloud already had.
std::pair<std::size_t, std::size_t> records_sent(quorvel_mac_sync::testing::FakeCloud& cloud) {
  std::size_t sent = 0;
  std::size_t again = 0;
  for (const auto& request : cloud.requests()) {
    if (request.method != "POST" || !request.target.ends_with("/records")) continue;
    for (const auto& change : json::parse(request.body).value("changes", json::array())) {
      ++sent;
      if (change.value("baseRev", 0) > 0) ++again;
    }
  }
  return {sent, again};
}

// Binds every command of the closed library to an application of its own.
bool bind_every_command(const std::filesystem::path& data_dir) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open((data_dir / "mac.db").c_str(), &db) == SQLITE_OK;
  sqlite3_busy_timeout(db, 10'000);  // the closed engine may still be letting go of it
  const std::string sql = "ATTACH '" + (data_dir / "quorvel.db").string() +
                          "' AS library; INSERT INTO command_bindings(command_id, role, value) "
                          "SELECT id, 'app', 'com.example.tool' || id FROM library.commands; DETACH library;";
  ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

void BM_BoundLibraryPasses(benchmark::State& state) {
  quorvel_mac_sync::testing::TempDir home;
  quorvel_mac_sync::testing::FakeCloud cloud;
  const auto config = signed_in_library(home.path(), cloud);
  if (!config) return state.SkipWithError("library did not open");
  qv_engine_close(qv_engine_open(config->dump().c_str(), nullptr, nullptr, nullptr));  // makes mac.db
  if (!bind_every_command(home.path() / "data")) return state.SkipWithError("commands not bound");
  Statuses statuses;
  void* engine = qv_engine_open(config->dump().c_str(), &Statuses::deliver, &statuses, nullptr);
  if (!engine) return state.SkipWithError("engine did not open");

  auto pass = [&](const char* name) {
    cloud.clear_requests();
    const double cpu_before = runner_cpu_s();
    const auto start = Clock::now();
    const bool ok = run_pass(engine, statuses);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto [sent, again] = records_sent(cloud);
    state.counters[std::string(name) + "_s"] = seconds;
    state.counters[std::string(name) + "_cpu_s"] = runner_cpu_s() - cpu_before;
    state.counters[std::string(name) + "_records"] = static_cast<double>(sent);
    state.counters[std::string(name) + "_resent"] = static_cast<double>(again);
    state.counters[std::string(name) + "_ok"] = ok ? 1 : 0;
    return seconds;
  };
  for (auto _ : state) {
    double seconds = pass("first");
    seconds += pass("next");
    json edited = call(engine, "commands.get", {{"id", 1}})["data"];
    edited["title"] = "命令 1（改）";
    edited["target"] = "/Applications/Tool 1.app";  // a bound application command names its bundle
    if (const json saved = call(engine, "commands.save", {{"command", edited}}); !saved.value("ok", false)) {
      state.SkipWithError(("the edit was not saved: " + saved.dump()).c_str());
      break;
    }
    seconds += pass("one_change");
    json items = json::array();
    const json listed = call(engine, "commands.list");  // named: a loop over a part of a temporary would dangle
    for (const auto& command : listed["data"]["commands"]) {
      items.push_back({command["id"], command["revision"]});
    }
    if (const json disabled = call(engine, "commands.set_enabled", {{"items", items}, {"enabled", false}});
        !disabled.value("ok", false)) {
      state.SkipWithError(("the commands were not disabled: " + disabled.dump()).c_str());
      break;
    }
    seconds += pass("all_changed");
    state.SetIterationTime(seconds);
  }
  qv_engine_close(engine);
}

BENCHMARK(BM_BoundLibraryPasses)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
