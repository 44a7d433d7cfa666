// A first full upload of 10,000 commands by the engine's sync runner, through the real quorvel-sync helper and
// the loopback fake service, and keystroke searches made while that pass runs. Reports the pass's seconds and
// the p99 of a search, idle and during the pass.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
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

struct Statuses {
  std::mutex mutex;
  std::condition_variable changed;
  int finished = 0;
  bool ok = false;
  static void deliver(void* ctx, const char* text) {
    auto* self = static_cast<Statuses*>(ctx);
    json event = json::parse(text, nullptr, false);
    if (!event.is_object() || event.value("type", "") != "sync_status" || event.value("running", true)) return;
    {
      std::lock_guard lock(self->mutex);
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

void BM_FirstFullUpload(benchmark::State& state) {
  quorvel_mac_sync::testing::TempDir home;
  ::setenv("HOME", home.path().c_str(), 1);
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::unsetenv("XDG_RUNTIME_DIR");
  const auto data_dir = home.path() / "data";
  quorvel_mac_sync::testing::FakeCloud cloud;

  std::string install_id;
  {
    auto service = quorvel_runtime::Service::open(data_dir);
    if (!service) return state.SkipWithError("library did not open");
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
        {"--data-dir", data_dir.string(), "--server", cloud.base_url(), "--install-id", install_id}, home.path());
    helper.call("auth.password", {{"email", "bench@example.com"}, {"password", "sign-in secret"}});
    helper.call("keys.init", {{"password", "correct horse battery 电池"}});
    json device = helper.call("device.register", {{"name", "bench"}, {"installId", install_id}})["result"];
    helper.close_input();
    helper.wait();
    (void)service->sync_kv_set_async({{"sync_enabled", "1"},
                                      {"device_space_id", device.value("spaceId", "")},
                                      {"device_id", device.value("deviceId", "")}})
        ->wait();
  }
  (void)std::filesystem::create_directories(home.path() / "resources");
  std::filesystem::copy_file(std::filesystem::path(QUORVEL_SOURCE_DIR) / "resources/system-items.json",
                             home.path() / "resources/system-items.json");
  const json config = {{"mode", "dev"},          {"data_dir", data_dir.string()},
                       {"resources_dir", (home.path() / "resources").string()},
                       {"no_open", true},        {"roots_override", json::array()},
                       {"sync_helper", QUORVEL_SYNC_PROGRAM}, {"sync_server", cloud.base_url()},
                       {"sync_start_delay_ms", 3'600'000}};
  Statuses statuses;
  void* engine = qv_engine_open(config.dump().c_str(), &Statuses::deliver, &statuses, nullptr);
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
    call(engine, "sync.now");
    {
      std::unique_lock lock(statuses.mutex);
      statuses.changed.wait(lock, [&] { return statuses.finished > 0; });
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    passing = false;
    typist.join();
    state.SetIterationTime(seconds);
    state.counters["upload_s"] = seconds;
    state.counters["ok"] = statuses.ok ? 1 : 0;
    state.counters["search_p99_idle_us"] = p99(idle);
    state.counters["search_p99_during_us"] = p99(during);
  }
  qv_engine_close(engine);
}

BENCHMARK(BM_FirstFullUpload)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
