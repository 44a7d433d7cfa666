/*
 * Reports the state of the engine and its catalog, and copies its data out. Most answers read the
 * engine and shape the result as JSON. Diagnosis looks at a path if one is given, otherwise it
 * searches hidden applications and then the catalog. Export lets the library write its files,
 * gathers them with a copy of the mac database in a new folder, and only then clears the library's
 * own export folder.
 */
#include <quorvel_core/normalize.hpp>
#include <quorvel_core/strict_json.hpp>
#include <quorvel_store/private_files.hpp>

#include <cmath>

#include "catalog/diagnose.hpp"
#include "engine/file_read.hpp"
#include "launch/launch.hpp"
#include "operations/api_ops_texts.hpp"
#include "quorvel_mac_core/api.hpp"
#include "quorvel_mac_core/json_out.hpp"

namespace quorvel_mac_core::api {
namespace {

namespace fs = std::filesystem;
using engine::Engine;

// The “no scan yet” marker is itself a number, so it is turned into null before a caller could
// take it for a time.
Json last_scan(const Engine& engine) {
  std::uint64_t ms = engine.last_scan_ms();
  return ms == engine::kNoScanYet ? Json(nullptr) : Json(ms);
}

// Only a stored “1” counts as on; a failed read, a missing key and any other value all mean off.
bool sync_enabled(Engine& engine) {
  auto value = engine.kv_get("sync_enabled");
  return value && *value && **value == "1";
}

// Text that does not parse yields an empty object, and "folder" is filled with null when absent,
// so a reader finds that key either way.
Json diagnosis_json(const catalog::Diagnosis& d) {
  auto parsed = quorvel_core::parse_json_strict(d.to_json_text());
  Json out = parsed ? std::move(*parsed) : Json::object();
  if (!out.contains("folder")) out["folder"] = nullptr;
  return out;
}

// Only `text` is normalized here; `q` must already be, or equal words could fail to match.
bool contains_normalized(const std::string& text, const std::string& q) {
  return quorvel_core::normalize(text).find(q) != std::string::npos;
}

}  // namespace

Result<Json> engine_info(Engine& engine) {
  std::uint64_t apps = engine.catalog_size();
  // Asks the engine directly and not through the service helper, because a missing library is an
  // answer here: zero commands and "needs_recovery", not an error.
  auto library = engine.service();
  std::uint64_t commands = library ? library->command_counts().first : 0;
  return Json{{"apps", apps},
              {"commands", commands},
              {"commands_status", library ? "ok" : "needs_recovery"},
              {"data_dir", engine.dirs().data_dir.string()},
              {"last_scan_ms", last_scan(engine)},
              {"mode", engine.config().mode == Mode::prod ? "prod" : "dev"},
              {"sync_available", engine.sync_host().available()},
              {"sync_enabled", sync_enabled(engine)},
              {"version", std::string(engine::kVersion)}};
}

Result<Json> catalog_status(Engine& engine) {
  std::uint64_t apps = engine.catalog_size();
  Json roots = Json::array();
  for (const auto& root : engine.root_status()) roots.push_back(root.to_json());
  return Json{{"apps", apps},
              {"last_scan_ms", last_scan(engine)},
              {"roots", std::move(roots)},
              {"scanning", engine.scanning()}};
}

Result<Json> catalog_rescan(Engine& engine) {
  auto summary = engine.full_scan();
  // Zero stands in for anything not above zero, which keeps the conversion to an unsigned number
  // defined; 12.6 becomes 13.
  double ms = summary.ms > 0 ? std::round(summary.ms) : 0;
  return Json{{"added", summary.added},
              {"apps", summary.apps},
              {"ms", static_cast<std::uint64_t>(ms)},
              {"removed", summary.removed}};
}

Result<Json> catalog_diagnose(Engine& engine, const Json& params) {
  auto path = optional<std::string>(params, "path");
  if (!path) return std::unexpected(path.error());
  auto query = optional<std::string>(params, "query");
  if (!query) return std::unexpected(query.error());
  std::string trimmed(query->has_value() ? quorvel_core::trim_white_space(**query) : std::string_view());

  auto roots = engine.scan_roots();
  // Read before the catalog callback starts, so the two callbacks do not nest. A failed read
  // counts as nothing hidden.
  auto hidden =
      engine.with_macdb([](macdb::MacDb& db) { return db.hidden(); }).value_or(std::vector<macdb::HiddenItem>{});
  return engine.with_catalog([&](const catalog::Catalog& catalog) -> Result<Json> {
    if (*path) {
      std::set<std::string> keys;
      for (const auto& h : hidden) keys.insert(h.item_key);
      // “~/X.app” is resolved under the engine's home folder, not under the HOME variable.
      fs::path target = launch::expand_home(json_out::sanitize_utf8(**path), engine.home());
      return diagnosis_json(catalog::diagnose_path(target, catalog, roots, keys));
    }
    if (trimmed.empty()) return std::unexpected(invalid(std::string(texts::kDiagnoseNeedsInput)));
    std::string q = quorvel_core::normalize(trimmed);
    // Hidden applications are checked before the catalog, since one that is still in the catalog
    // would otherwise be reported as found. The first match ends the search; its path is empty
    // when the catalog has no such entry.
    for (const auto& h : hidden) {
      if (!h.item_key.starts_with("app:") || !contains_normalized(h.title, q)) continue;
      auto d = catalog::Diagnosis::make("hidden", texts::hidden_detail(h.title));
      d.actions = {"unhide"};
      const auto* entry = catalog.get(h.item_key);
      d.matches.push_back({h.item_key, h.title, entry ? json_out::sanitize_utf8(entry->path.string()) : ""});
      return diagnosis_json(d);
    }
    std::vector<catalog::DiagnosisMatch> matches;
    for (const auto& app : catalog.apps()) {
      // The search stops at eight matches, so the count in the found sentence is also at most 8,
      // however many more would fit.
      if (matches.size() == 8) break;
      bool hit =
          contains_normalized(app.title, q) || contains_normalized(app.file_stem, q) ||
          std::any_of(app.names.begin(), app.names.end(), [&](const auto& n) { return contains_normalized(n, q); });
      if (hit) matches.push_back(catalog::DiagnosisMatch::of(app));
    }
    if (!matches.empty()) {
      auto d = catalog::Diagnosis::make("found", texts::found_detail(matches.size(), trimmed));
      d.matches = std::move(matches);
      return diagnosis_json(d);
    }
    auto d = catalog::Diagnosis::make("not_found", texts::not_found_detail(trimmed));
    d.actions = {"rescan"};
    return diagnosis_json(d);
  });
}

Result<Json> data_backup_mac(Engine& engine) {
  auto copy = engine.backup_macdb();
  if (!copy) return std::unexpected(copy.error());
  return Json{{"path", copy->string()}};
}

Result<Json> system_items(Engine& engine) {
  settings::Settings current = engine.settings();
  auto listed = [](const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  Json list = Json::array();
  for (const auto& item : engine.all_system_items()) {
    // An ordinary item is on unless listed as disabled. A dangerous one must also be listed as
    // enabled, and being disabled wins if its id is in both lists.
    bool enabled = !listed(current.disabled_system_items, item.id) &&
                   (!item.dangerous || listed(current.enabled_dangerous_system_items, item.id));
    list.push_back(Json{{"dangerous", item.dangerous}, {"enabled", enabled}, {"id", item.id}, {"title", item.title}});
  }
  return Json{{"items", std::move(list)}};
}

Result<Json> data_export(Engine& engine) {
  auto library = service(engine);
  if (!library) return std::unexpected(library.error());
  auto outcome = wait(*library, library->export_async());
  if (!outcome) return std::unexpected(outcome.error());

  fs::path service_folder = outcome->database.parent_path();
  fs::path base = engine.config().data_dir ? engine.dirs().data_dir / "exports" : engine.home() / "Downloads";
  // Set as soon as the export folder exists, so a later failure knows what to delete; while it is
  // empty there is nothing to undo.
  std::optional<fs::path> created;
  auto copy_all = [&]() -> Result<Json> {
    // exports/ is the data folder's own; the Downloads folder is the user's and gets the usual mode.
    std::error_code ec;
    if (engine.config().data_dir) {
      ec = quorvel_store::create_private_directories(base);
    } else {
      fs::create_directories(base, ec);
    }
    if (ec) return std::unexpected(CoreError::from_io());
    auto folder = unique_dir(base, std::string(texts::kExportFolderPrefix) + logging::utc_stamp());
    if (!folder) return std::unexpected(folder.error());
    created = *folder;
    fs::path db = *folder / "quorvel.db";
    fs::path json = *folder / "commands.json";
    fs::path mac = *folder / "mac.db";
    if (!files::copy_new_file(outcome->database, db) || !files::copy_new_file(outcome->json, json)) {
      return std::unexpected(CoreError::from_io());
    }
    if (auto copied = engine.with_macdb([&](macdb::MacDb& m) { return m.backup_to(mac); }); !copied) {
      return std::unexpected(copied.error());
    }
    return Json{
        {"count", outcome->count}, {"database", db.string()}, {"json", json.string()}, {"mac_db", mac.string()}};
  };
  // The result is held rather than returned at once, because the library's folder has to be
  // cleared after success and failure alike.
  auto result = copy_all();

  std::error_code ec;
  // Compares the paths as text. With the data folder /d, /d/x gives “x” and is inside, /d itself
  // gives “.”, and /e gives “../e”; the last two are left alone.
  auto rel = service_folder.lexically_relative(engine.dirs().data_dir);
  // Strictly inside: the data folder itself must never be removed.
  bool inside = !rel.empty() && rel != "." && *rel.begin() != "..";
  // If the library had written straight into `base`, removing that folder would take the new
  // export with it.
  if (service_folder != base && inside) fs::remove_all(service_folder, ec);

  if (!result) {
    // A half-made export folder would look like a finished export; it goes too.
    if (created) fs::remove_all(*created, ec);
    engine.log().warn("export failed");
    // The error code is kept, while the message becomes the general export sentence.
    return std::unexpected(CoreError::make(result.error().code, std::string(texts::kExportFailed)));
  }
  return result;
}

}  // namespace quorvel_mac_core::api
