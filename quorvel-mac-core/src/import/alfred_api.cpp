/*
 * Turns Alfred's habits into a detection summary, rows of mac.db, or candidates for a review
 * session. Each use goes through the same read, which takes a new work folder and removes it
 * afterwards. That disk work is finished before the catalogue is consulted to find the application
 * behind each path, and habits without a catalogue entry are left out. An import backs up mac.db
 * before writing and rebuilds the index after it.
 */
#include "import/alfred_api.hpp"

#include <algorithm>
#include <map>

#include <quorvel_core/fill.hpp>
#include <quorvel_core/utf8.hpp>

#include "quorvel_mac_core/macdb.hpp"
#include "quorvel_runtime/recovery_files.hpp"

namespace quorvel_mac_core::alfred_api {
namespace {

using nlohmann::json;

constexpr std::string_view backup_failed = "无法先备份数据，没有导入。请检查磁盘空间后重试";
constexpr std::string_view unsupported_operation = "当前版本不支持这个操作";
constexpr std::string_view candidate_origin = "Alfred：输入「{0}」打开 {1} 次";
// A habit is proposed as a command only from 10 uses on and with a keyword of 1 to 4 characters.
constexpr std::uint32_t min_candidate_count = 10;
constexpr std::size_t max_candidate_keyword = 4;

// Of two habits for one application the better proposal: used more often, then shorter, then smaller by bytes.
bool better(const alfred::AlfredHabit& a, const alfred::AlfredHabit& b) {
  // With 12 uses each, "te" beats "text". The byte comparison at the end makes the choice
  // independent of the order in which habits arrive.
  if (a.count != b.count) return a.count > b.count;
  const auto la = quorvel_core::utf8::count(a.keyword);
  const auto lb = quorvel_core::utf8::count(b.keyword);
  if (la != lb) return la < lb;
  return a.keyword < b.keyword;
}

// Decodes the path and encodes it again character by character, because a file name is not bound
// to be valid UTF-8 while the command needs text.
std::string path_text(const std::filesystem::path& path) {
  std::string text;
  quorvel_core::utf8::for_each(path.string(),
                               [&](char32_t c, std::size_t, std::size_t) { quorvel_core::utf8::append(text, c); });
  return text;
}

}  // namespace

Result<std::vector<alfred::AlfredHabit>> habits(engine::Engine& engine) {
  const auto work_dir = alfred::name_work_dir();
  // The result is held in memory, so the folder can be removed whether the read worked or failed.
  // A failed removal does not change the answer.
  auto read = alfred::read_habits(engine.alfred_dir(), work_dir);
  (void)quorvel_runtime::recovery::remove_private_folder(work_dir);
  return read;
}

json detect_alfred(engine::Engine& engine) {
  const auto dir = engine.alfred_dir();
  const bool found = alfred::detect(dir);
  std::size_t count = 0;
  json hotkey = nullptr;
  if (found) {
    // Counts pairs of keyword and application, not launches. If the read fails, "found" stays true
    // and the count stays 0.
    if (auto read = habits(engine)) count = read->size();
    if (auto found = alfred::read_hotkey(dir)) hotkey = found->display();
  }
  return json{{"dir", dir.string()}, {"found", found}, {"habits", count}, {"hotkey", std::move(hotkey)}};
}

Result<json> import_habits(engine::Engine& engine) {
  auto read = habits(engine);
  if (!read) return std::unexpected(read.error());
  std::vector<macdb::Habit> queued;
  std::uint64_t skipped = 0;
  engine.with_catalog([&](const catalog::Catalog& catalog) {
    for (const auto& habit : *read) {
      const catalog::AppEntry* entry = catalog.find_by_path(habit.path);
      auto query = macdb::normalize_query(habit.keyword);
      // A habit is skipped when the catalogue has no application at its path or its keyword does
      // not yield a query.
      if (entry && query) {
        queued.push_back(macdb::Habit{*query, entry->key, habit.count, habit.last_used_ms});
      } else {
        ++skipped;
      }
    }
    return 0;
  });
  // Comes before the first write: without a backup the import ends here and mac.db keeps its
  // content.
  if (!engine.backup_macdb()) return fail(ErrorCode::io, std::string(backup_failed));
  auto written = engine.with_macdb([&](macdb::MacDb& db) { return db.import_habits(queued); });
  if (!written) return std::unexpected(written.error());
  // Done after the write, so the new index can take the imported habits into account.
  engine.rebuild_index();
  engine.log().info("alfred habits imported: " + std::to_string(*written) + ", skipped " + std::to_string(skipped));
  return json{{"imported", *written}, {"skipped", skipped}};
}

Result<std::vector<review::CandidatePair>> candidates(engine::Engine& engine) {
  auto read = habits(engine);
  if (!read) return std::unexpected(read.error());
  std::map<std::filesystem::path, alfred::AlfredHabit> best;
  for (auto& habit : *read) {
    const std::size_t length = quorvel_core::utf8::count(habit.keyword);
    // "term" with 12 uses passes; "te" with 9 uses and "safari" with 50 do not.
    if (habit.count < min_candidate_count || length < 1 || length > max_candidate_keyword) continue;
    // try_emplace leaves an existing entry alone and returns it, so each path keeps one habit,
    // replaced only by a better one.
    auto [it, inserted] = best.try_emplace(habit.path, habit);
    if (!inserted && better(habit, it->second)) it->second = habit;
  }
  std::vector<alfred::AlfredHabit> kept;
  for (auto& [path, habit] : best) kept.push_back(std::move(habit));
  std::ranges::stable_sort(kept, [](const auto& a, const auto& b) {
    return a.count != b.count ? a.count > b.count : a.keyword < b.keyword;
  });

  std::vector<review::CandidatePair> out;
  engine.with_catalog([&](const catalog::Catalog& catalog) {
    for (const auto& habit : kept) {
      const catalog::AppEntry* entry = catalog.find_by_path(habit.path);
      // An application that the catalogue no longer lists gives no candidate.
      if (!entry) continue;
      review::ReviewCandidate candidate{
          quorvel_core::fill(candidate_origin, habit.keyword, std::to_string(habit.count)),
          quorvel_core::Command::create(habit.keyword, entry->title, path_text(entry->path)), std::nullopt,
          std::nullopt};
      std::optional<command_type::Binding> binding;
      // Without a bundle id the command is still proposed, just with no binding to an application.
      if (!entry->bundle_id.empty()) binding = command_type::Binding{command_type::BindingRole::app, entry->bundle_id};
      out.emplace_back(std::move(candidate), std::move(binding));
    }
    return 0;
  });
  return out;
}

// The candidates are not reachable here; a review session opened with the source "alfred" asks for
// them.
Result<json> dispatch(engine::Engine& engine, std::string_view method, const json&) {
  if (method == "alfred.detect") return detect_alfred(engine);
  if (method == "alfred.import_habits") return import_habits(engine);
  return fail(ErrorCode::unsupported, std::string(unsupported_operation));
}

}  // namespace quorvel_mac_core::alfred_api
