/*
 * Saves new settings and writes log lines on behalf of the API's caller. A settings change is
 * validated in full before replace_settings stores it, and only then do the watcher, the index and
 * the event follow, so a refused change leaves all of them alone.
 */
#include "engine/settings_texts.hpp"
#include "quorvel_mac_core/api.hpp"

namespace quorvel_mac_core::api {

Result<Json> settings_set(engine::Engine& engine, const Json& params) {
  auto next = param<settings::Settings>(params, "settings");
  if (!next) return std::unexpected(next.error());
  if (auto valid = next->validate(); !valid) return std::unexpected(valid.error());

  // Only roots that are new need the volume check: a root the user already has stays even if its volume
  // turned remote since.
  settings::Settings current = engine.settings();
  for (const auto& root : next->extra_scan_roots) {
    bool known = std::find(current.extra_scan_roots.begin(), current.extra_scan_roots.end(), root) !=
                 current.extra_scan_roots.end();
    if (known) continue;
    auto flags = engine.platform().mount_flags(root);
    // Refuses a root only when the flags are known and lack the local bit; if they cannot be read,
    // the root is accepted.
    if (flags && (*flags & quorvel_mac_sys::mount_local_flag) == 0) {
      return fail(ErrorCode::invalid_argument, std::string(settings::texts::kNetworkRoot));
    }
  }

  bool roots_changed = false;
  bool system_items_changed = false;
  // Fills in both flags, which decide the follow-up work below, so it must run before they are
  // read.
  if (auto saved = engine.replace_settings(*next, roots_changed, system_items_changed); !saved) {
    return std::unexpected(saved.error());
  }
  if (roots_changed) engine.restart_watcher();
  if (system_items_changed) engine.rebuild_index();
  // Sent after each successful save, even if neither flag was set.
  engine.emit(events::SettingsChanged{});
  return next->to_json();
}

Result<Json> log_write(engine::Engine& engine, const Json& params) {
  auto level = param<logging::Level>(params, "level");
  if (!level) return std::unexpected(level.error());
  auto message = param<std::string>(params, "message");
  if (!message) return std::unexpected(message.error());
  engine.log().write(*level, *message);
  return Json::object();
}

}  // namespace quorvel_mac_core::api
