// Push and pull of 5,000 records through the quorvel-sync program over its pipes, against the loopback fake
// service: encryption, the line protocol and the HTTP round trips together, as a sync round pays for them.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "support/fake_cloud.hpp"
#include "support/helper_process.hpp"
#include "support/temp_dir.hpp"

namespace {

using nlohmann::json;
using quorvel_mac_sync::testing::FakeCloud;
using quorvel_mac_sync::testing::HelperProcess;
using quorvel_mac_sync::testing::TempDir;

// Ten full push requests, or five full pull pages.
constexpr int record_count = 5000;
constexpr int push_batch = 500;  // the most one records.push takes
constexpr int pull_page = 1000;  // the most one records.pull asks for

// Only the alias number varies, so bodies differ in length by no more than its digits.
std::string body_of(int n) {
  return R"({"binding":null,"createdAtMs":1766300000000,"enabled":true,"intent":{"alias":"cmd-)" + std::to_string(n) +
         R"(","args":["--new-window"],"kind":"open","target":"/Applications/Safari.app","title":"打开浏览器"},)"
         R"("type":"command","updatedAtMs":1766300000000,"usage":{"count":3},"v":1})";
}

// One signed-in, unlocked helper with a registered device, shared by the benchmarks.
struct Environment {
  // Order matters: the helper is started with the folder and the service's address, so both must
  // exist first. Members are destroyed in reverse, so the helper goes before the service and the
  // folder it uses.
  TempDir home;
  FakeCloud cloud;
  std::unique_ptr<HelperProcess> helper;
  std::string space;
  // Records uploaded so far, and so the number the next new record gets.
  int pushed = 0;
  bool ready = false;

  Environment() {
    helper = std::make_unique<HelperProcess>(
        QUORVEL_SYNC_PROGRAM,
        std::vector<std::string>{"--data-dir", (home.path() / "data").string(), "--install-id", "bench-install",
                                 "--server", cloud.base_url()},
        home.path());
    // The account must have its password before the sign-in below; the encryption password given
    // to keys.init is a separate one.
    cloud.set_password("bench@example.com", "bench password");
    json login = helper->call("auth.password", {{"email", "bench@example.com"}, {"password", "bench password"}});
    json keys = helper->call("keys.init", {{"password", "encryption password"}});
    json device = helper->call("device.register", {{"name", "bench"}, {"installId", "bench-install"}});
    // A failed step, or an answer without "ok", leaves ready false instead of throwing; the
    // benchmarks check it and skip with an error.
    ready = login.value("ok", false) && keys.value("ok", false) && device.value("ok", false);
    if (ready) space = device["result"]["spaceId"];
  }

  // Uploads `count` new records; false when any change was not accepted.
  bool push(int count) {
    // A count of 1,200 goes out as 500, 500 and 200.
    for (int start = 0; start < count; start += push_batch) {
      json changes = json::array();
      for (int i = start; i < start + push_batch && i < count; ++i) {
        // i runs over the whole call, not over one batch, so pushed may move only after the last
        // batch; moving it earlier would leave gaps in the numbers.
        int n = pushed + i;
        changes.push_back(
            {{"recordId", "rec-" + std::to_string(n)}, {"baseRev", 0}, {"deleted", false}, {"body", body_of(n)}});
      }
      json answer = helper->call("records.push", {{"spaceId", space}, {"changes", changes}});
      if (!answer.value("ok", false)) return false;
      // The answer's own "ok" covers the request as a whole; each record has its own outcome, and
      // one refusal fails the push.
      for (const auto& outcome : answer["result"]["results"]) {
        if (outcome["ok"] != true) return false;
      }
    }
    pushed += count;
    return true;
  }
};

Environment& environment() {
  // Built on first use, before the caller's timed loop, so the set-up is not in the figures.
  static Environment env;
  return env;
}

void push_5000(benchmark::State& state) {
  Environment& env = environment();
  if (!env.ready) {
    state.SkipWithError("the helper could not be set up");
    return;
  }
  for (auto _ : state) {
    // Each iteration uploads records with new ids, so the service holds 5,000 more after every
    // round.
    if (!env.push(record_count)) {
      state.SkipWithError("a push failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * record_count);
}
// Real time, because much of the work is done in the helper's process, which this process's CPU
// time does not count.
BENCHMARK(push_5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void pull_5000(benchmark::State& state) {
  Environment& env = environment();
  // Run alone, by a filter for example, this benchmark finds nothing uploaded and pushes the
  // records itself, untimed.
  if (!env.ready || (env.pushed < record_count && !env.push(record_count))) {
    state.SkipWithError("the helper could not be set up");
    return;
  }
  for (auto _ : state) {
    // Every iteration reads from the beginning again, so all of them fetch the same records.
    std::uint64_t since = 0;
    int received = 0;
    while (received < record_count) {
      json answer = env.helper->call("records.pull", {{"spaceId", env.space}, {"since", since}, {"limit", pull_page}});
      if (!answer.value("ok", false)) {
        state.SkipWithError("a pull failed");
        return;
      }
      received += static_cast<int>(answer["result"]["records"].size());
      since = answer["result"]["nextSince"];
      // Ends the loop when the service has no more, even if fewer records than expected came;
      // otherwise it could go on asking for ever.
      if (answer["result"]["hasMore"] != true) break;
    }
    benchmark::DoNotOptimize(received);
  }
  state.SetItemsProcessed(state.iterations() * record_count);
}
BENCHMARK(pull_5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
