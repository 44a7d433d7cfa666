/*
 * Works out the one status line to show for syncing and emits it as an event. sync_status decides
 * in a fixed order: signed out, switched off, then the runner's last report, with stored key-value
 * entries standing in while that report has no time. The first match wins, so moving a branch
 * changes what users see. A failed key-value read ends the whole answer with that error.
 */
#include "sync/sync_status.hpp"

#include <charconv>
#include <filesystem>
#include <system_error>

#include <quorvel_core/fill.hpp>
#include <quorvel_sync_host/runner.hpp>

#include "quorvel_mac_core/engine.hpp"
#include "sync/sync_status_texts.hpp"

namespace quorvel_mac_core::sync_status {

namespace {

events::SyncStatus line(std::string_view text, std::string_view tone) {
  events::SyncStatus status;
  status.text = std::string(text);
  status.tone = std::string(tone);
  return status;
}

// Divides whole numbers, so ages round down: 3,599,999 ms is 59 minutes and 3,600,000 ms is 1
// hour. A moment later than now_ms gives a negative age and reads as just now.
std::string age_text(std::int64_t ms, std::int64_t now_ms) {
  const std::int64_t age = now_ms - ms;
  if (age < 60'000) return std::string(texts::just_now);
  if (age < 3'600'000) return quorvel_core::fill(texts::minutes_ago, std::to_string(age / 60'000));
  if (age < 86'400'000) return quorvel_core::fill(texts::hours_ago, std::to_string(age / 3'600'000));
  return quorvel_core::fill(texts::days_ago, std::to_string(age / 86'400'000));
}

}  // namespace

std::string synced_text(std::int64_t ms, std::int64_t now_ms) {
  return std::string(texts::synced_prefix) + age_text(ms, now_ms);
}

std::optional<std::int64_t> parse_ms(std::string_view text) {
  // std::from_chars takes a leading '-' but no '+', so the plus is removed first; without the
  // second test "+-5" would then pass as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty() || text == "-") return std::nullopt;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing characters, as in "12x"; a number beyond 64 bits arrives as an
  // error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Result<events::SyncStatus> sync_status(engine::Engine& engine) {
  auto stored = engine.kv_get("last_sync_ms");
  if (!stored) return std::unexpected(stored.error());
  // An unreadable stored time counts as no time, not as a failure.
  const std::optional<std::int64_t> last_sync_ms = *stored ? parse_ms(**stored) : std::nullopt;
  auto answer = [&](events::SyncStatus status) {
    status.last_sync_ms = last_sync_ms;
    return status;
  };

  // With an error code the file test doesn't throw; a path that can't be examined reads as signed
  // out.
  std::error_code ec;
  if (!engine.sync_host().available() ||
      !std::filesystem::is_regular_file(engine.dirs().data_dir / "sync" / "session.bin", ec)) {
    return answer(line(texts::signed_out, "neutral"));
  }
  auto enabled = engine.kv_get("sync_enabled");
  if (!enabled) return std::unexpected(enabled.error());
  if (!*enabled || **enabled != "1") {
    // A stored device_id is what separates sync that was turned off from sync that was never
    // enabled.
    auto device = engine.kv_get("device_id");
    if (!device) return std::unexpected(device.error());
    return answer(line(*device ? texts::sync_off : texts::not_enabled, "neutral"));
  }

  const auto run = engine.sync_host().last_status();
  events::SyncStatus status;
  if (run.running) {
    status = line(texts::syncing, "info");
    status.running = true;
  } else if (run.at_ms <= 0) {
    // Without a timed report, a stored error outranks a stored sync time.
    auto error = engine.kv_get("last_error");
    if (!error) return std::unexpected(error.error());
    if (*error && !(*error)->empty()) {
      status = line(std::string(texts::error_prefix) + **error, "danger");
      status.error = **error;
    } else if (last_sync_ms) {
      status = line(synced_text(*last_sync_ms, quorvel_sync_host::runner::now_ms()), "success");
      status.ok = true;
    } else {
      status = line(texts::syncing, "info");
    }
  } else if (run.paused) {
    // Tested before the error branch, so a paused run keeps its own text even when it carries an
    // error.
    status = line(texts::paused, "warning");
    status.paused = true;
    status.error = run.error;
  } else if (run.error) {
    status = line(std::string(texts::error_prefix) + *run.error, "danger");
    status.error = run.error;
  } else {
    status = line(synced_text(run.at_ms, quorvel_sync_host::runner::now_ms()), "success");
    status.ok = true;
  }
  // The earlier returns skip this line, so signed-out and switched-off answers don't set enabled.
  status.enabled = true;
  return answer(std::move(status));
}

}  // namespace quorvel_mac_core::sync_status

namespace quorvel_mac_core::engine {

void Engine::emit_sync_status() {
  auto status = sync_status::sync_status(*this);
  if (!status) {
    log_->warn("sync status unavailable");
    return;
  }
  emit(*status);
}

}  // namespace quorvel_mac_core::engine
