/*
 * Builds the list of installed applications from bundles on disk and keeps one listed entry for
 * each key. scan walks the root folders and read_bundle_changes looks again at single paths; both
 * make entries through AppEntry::from_bundle. Catalog holds the raw entries in entries_, while
 * apps_ and its two indexes are derived from them by rebuild, so a change to entries_ shows only
 * after rebuild has run. replace_source and apply_bundle_changes do both steps and return the diff
 * between the old list and the new one.
 */
#include "quorvel_mac_core/catalog.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "quorvel_mac_sys/paths.hpp"
#include "quorvel_mac_sys/text.hpp"

namespace quorvel_mac_core::catalog {
namespace {

using quorvel_mac_sys::is_under;
using quorvel_mac_sys::path_key;

// Decodes UTF-8 by lead byte and gives false when the last sequence is cut short. The bytes E5 8D
// B8 give 0x05, then 0x14D, then 0x5378, which lies in the second range. Kana such as U+3042 lies
// outside all three and does not count.
bool has_ideograph(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (i + static_cast<std::size_t>(n) > text.size()) return false;
    char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if ((cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF)) {
      return true;
    }
    i += static_cast<std::size_t>(n);
  }
  return false;
}

bool in_applications(const AppEntry& e) { return is_under(e.path, "/Applications"); }

// True when `candidate` should replace `kept` under the duplicate rule.
bool beats(const AppEntry& candidate, const AppEntry& kept) {
  // Three tests, each deciding only when the ones before it tie: a place under /Applications, the
  // lower AppSource value, the shorter path in bytes. A full tie gives false, so the entry met
  // first stays.
  const bool c_apps = in_applications(candidate), k_apps = in_applications(kept);
  if (c_apps != k_apps) return c_apps;
  if (candidate.source != kept.source) return candidate.source < kept.source;
  return candidate.path.native().size() < kept.path.native().size();
}

bool is_dir_following_links(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// How many components `path` lies below the first root that holds it (0 for the root itself), or nothing when
// no full scan reaches it: outside every root, or below a name starting with a dot.
std::optional<int> depth_below_root(const fs::path& path, const std::vector<fs::path>& roots) {
  for (const auto& root : roots) {
    if (!is_under(path, root)) continue;
    const auto comps = quorvel_mac_sys::path_components(path);
    const auto base = quorvel_mac_sys::path_components(root);
    // Only names below the root are tested for a dot, so a root may itself lie in a hidden folder.
    // With root /Applications, /Applications/Tools/X.app gives 2 and /Applications/.old/X.app
    // gives nothing.
    for (std::size_t i = base.size(); i < comps.size(); ++i) {
      if (comps[i].starts_with(".")) return std::nullopt;
    }
    return static_cast<int>(comps.size() - base.size());
  }
  return std::nullopt;
}

}  // namespace

AppEntry AppEntry::from_bundle(const bundle::BundleInfo& info, AppSource source) {
  AppEntry e;
  // The bundle identifier makes copies of one application share a key wherever they lie. Without
  // it the path is the identity, so such a bundle gets a new key when it moves.
  e.key =
      info.bundle_id.empty() ? "app:path:" + quorvel_mac_sys::lossy_utf8(info.path.native()) : "app:" + info.bundle_id;
  e.bundle_id = info.bundle_id;
  e.path = info.path;
  e.file_stem = info.file_stem;
  e.mtime_ns = info.mtime_ns;
  e.source = source;
  e.title = info.display_name;
  for (const auto& name : info.localized) {
    if (has_ideograph(name)) {
      e.title = name;
      break;
    }
  }
  // Names are kept trimmed, non-empty and unique by exact bytes, in order of first appearance:
  // "Notes", " Notes" and "notes" leave "Notes" and "notes".
  auto add = [&](std::string_view raw) {
    std::string name = quorvel_mac_sys::trim_white(raw);
    if (name.empty()) return;
    for (const auto& n : e.names) {
      if (n == name) return;
    }
    e.names.push_back(std::move(name));
  };
  add(e.title);
  add(info.display_name);
  add(info.name);
  for (const auto& name : info.localized) add(name);
  add(info.file_stem);
  return e;
}

Catalog::Catalog(std::vector<AppEntry> entries) : entries_(std::move(entries)) { rebuild(); }

// The pointer leads into apps_ and is good only until the next rebuild; copy the entry to keep it
// longer.
const AppEntry* Catalog::get(std::string_view key) const {
  const auto it = by_key_.find(std::string(key));
  return it == by_key_.end() ? nullptr : &apps_[it->second];
}

const AppEntry* Catalog::find_by_path(const fs::path& path) const {
  const auto it = by_path_.find(path_key(path));
  return it == by_path_.end() ? nullptr : &apps_[it->second];
}

// Searches entries_ rather than apps_, so the result holds the losing duplicates as well as the
// listed entry.
std::vector<AppEntry> Catalog::copies(std::string_view key) const {
  std::vector<AppEntry> out;
  for (const auto& e : entries_) {
    if (e.key == key) out.push_back(e);
  }
  return out;
}

void Catalog::rebuild() {
  std::unordered_map<std::string, std::size_t> best;  // key -> position in entries_
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const auto [it, inserted] = best.try_emplace(entries_[i].key, i);
    if (!inserted && beats(entries_[i], entries_[it->second])) it->second = i;
  }
  std::vector<std::size_t> kept;
  kept.reserve(best.size());
  for (const auto& [key, pos] : best) kept.push_back(pos);
  // The map yields positions in no fixed order; sorting them brings back the order of entries_, so
  // 4, 0, 2 becomes 0, 2, 4.
  std::sort(kept.begin(), kept.end());
  apps_.clear();
  apps_.reserve(kept.size());
  for (const auto pos : kept) apps_.push_back(entries_[pos]);
  by_key_.clear();
  by_path_.clear();
  for (std::size_t i = 0; i < apps_.size(); ++i) {
    by_key_.emplace(apps_[i].key, i);
    by_path_.emplace(path_key(apps_[i].path), i);
  }
}

CatalogDiff Catalog::replace_source(AppSource source, std::vector<AppEntry> found) {
  std::erase_if(entries_, [&](const AppEntry& e) { return e.source == source; });
  entries_.insert(entries_.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  // The old list is moved out before rebuild clears apps_, so diff can compare the two without a
  // copy.
  const auto old = std::move(apps_);
  rebuild();
  return diff(old, apps_);
}

// Touches entries_ alone; the caller has to run rebuild before the list and the indexes show the
// removal.
void Catalog::remove_under(const fs::path& path) {
  std::erase_if(entries_, [&](const AppEntry& e) { return is_under(e.path, path); });
}

std::vector<BundleChange> read_bundle_changes(const std::vector<fs::path>& paths, const std::vector<fs::path>& roots,
                                              const ScanContext& context) {
  std::vector<BundleChange> changes;
  changes.reserve(paths.size());
  for (const auto& path : paths) {
    if (context.stopped()) break;
    // Each record begins as gone and keeps that kind when stat fails or the path is no directory.
    BundleChange& change = changes.emplace_back(BundleChange{BundleChange::Kind::gone, path, {}});
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    // A full scan walks a folder d levels below its root with depth d, as long as d stays within the walk
    // limit, and finds bundles one level further down; nothing deeper, nothing hidden, nothing outside.
    const auto depth = depth_below_root(path, roots);
    if (is_app_bundle(path)) {
      const auto read = context.read(path);
      if (!read) {
        change.kind = BundleChange::Kind::unreadable;
        continue;
      }
      change.kind = BundleChange::Kind::bundle;
      // Depth 0 is excluded because scan opens a root as a folder even when its name looks like a
      // bundle. An unreachable or helper bundle still yields a record with nothing in found, which
      // makes apply_bundle_changes drop its entry.
      const bool reachable = depth && *depth >= 1 && *depth <= max_walk_depth + 1;
      if (reachable && !is_helper(*read)) change.found.push_back(AppEntry::from_bundle(*read, AppSource::Scan));
    } else {
      change.kind = BundleChange::Kind::folder;
      if (depth && *depth <= max_walk_depth) walk(path, *depth, change.found, context);
    }
  }
  return changes;
}

CatalogDiff Catalog::apply_bundle_changes(std::vector<BundleChange> changes) {
  for (auto& change : changes) {
    // An unreadable bundle keeps the entries it had. A readable one replaces those at exactly its
    // own path, while gone and folder clear the whole subtree; what was found is inserted only
    // afterwards, so it survives the removal.
    switch (change.kind) {
      case BundleChange::Kind::unreadable: continue;
      case BundleChange::Kind::bundle:
        std::erase_if(entries_, [&](const AppEntry& e) { return quorvel_mac_sys::same_path(e.path, change.path); });
        break;
      case BundleChange::Kind::gone:
      case BundleChange::Kind::folder: remove_under(change.path); break;
    }
    entries_.insert(entries_.end(), std::make_move_iterator(change.found.begin()),
                    std::make_move_iterator(change.found.end()));
  }
  const auto old = std::move(apps_);
  rebuild();
  return diff(old, apps_);
}

CatalogDiff diff(const std::vector<AppEntry>& old_apps, const std::vector<AppEntry>& new_apps) {
  // The views and pointers borrow from both lists, which must stay unchanged until the counts are
  // done. Old keys A and B against new keys B (edited) and C give one added, one changed and one
  // removed.
  std::unordered_map<std::string_view, const AppEntry*> old_by_key, new_by_key;
  for (const auto& e : old_apps) old_by_key.emplace(e.key, &e);
  for (const auto& e : new_apps) new_by_key.emplace(e.key, &e);
  CatalogDiff d;
  for (const auto& [key, entry] : new_by_key) {
    const auto it = old_by_key.find(key);
    if (it == old_by_key.end()) {
      ++d.added;
    } else if (!(*it->second == *entry)) {
      ++d.changed;
    }
  }
  for (const auto& [key, entry] : old_by_key) {
    if (!new_by_key.contains(key)) ++d.removed;
  }
  return d;
}

ScanResult scan(const std::vector<fs::path>& roots, const ScanContext& context) {
  const auto start = std::chrono::steady_clock::now();
  ScanResult result;
  for (const auto& root : roots) walk(root, 0, result.apps, context);
  result.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  result.stopped = context.stopped();
  return result;
}

void walk(const fs::path& folder, int depth, std::vector<AppEntry>& found, const ScanContext& context) {
  DIR* dir = ::opendir(folder.c_str());  // opendir opens its descriptor close-on-exec
  if (dir == nullptr) return;
  // Names are gathered first and the directory is closed, so the recursion below holds no
  // descriptors open.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name.starts_with(".")) continue;  // also "." and ".."
    names.emplace_back(name);
  }
  ::closedir(dir);
  for (const auto& name : names) {
    // Bundles are read one by one, so a stop waits for at most the one being read.
    if (context.stopped()) return;
    const fs::path child = folder / name;
    if (!is_dir_following_links(child)) continue;
    if (is_app_bundle(child)) {
      if (const auto info = context.read(child); info && !is_helper(*info)) {
        found.push_back(AppEntry::from_bundle(*info, AppSource::Scan));
      }
    } else if (depth != max_walk_depth) {
      // The depth limit also ends a walk through a link that leads back to a parent folder.
      walk(child, depth + 1, found, context);
    }
  }
}

// Takes the given paths as they are, with no suffix test and no is_helper filter, so helpers get
// entries too. Paths that cannot be read are skipped.
std::vector<AppEntry> scan_fixed(const std::vector<fs::path>& paths, const ScanContext& context) {
  std::vector<AppEntry> out;
  for (const auto& path : paths) {
    if (context.stopped()) break;
    if (const auto info = context.read(path)) out.push_back(AppEntry::from_bundle(*info, AppSource::Scan));
  }
  return out;
}

std::vector<fs::path> default_roots(const fs::path& home) { return quorvel_mac_sys::default_roots(home); }

bool inside_other_bundle(const fs::path& path) {
  const auto comps = quorvel_mac_sys::path_components(path);
  // The last component is left out, so a bundle does not count as inside itself:
  // /Applications/A.app gives false, /Applications/A.app/Contents/B.app gives true.
  for (std::size_t i = 0; i + 1 < comps.size(); ++i) {
    if (quorvel_mac_sys::has_app_extension(comps[i])) return true;
  }
  return false;
}

// helper_reason names the cause by the same conditions in another order, so a test added here
// needs a branch there.
bool is_helper(const bundle::BundleInfo& info) {
  if (info.package_type != "APPL") return true;
  if (info.background_only) return true;
  std::string lower = info.file_stem;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower.find("uninstall") != std::string::npos || lower.find("卸载") != std::string::npos) return true;
  return inside_other_bundle(info.path);
}

bool is_app_bundle(const fs::path& path) { return quorvel_mac_sys::has_app_extension(path); }

}  // namespace quorvel_mac_core::catalog
