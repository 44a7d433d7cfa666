#pragma once
// The engine's list of installed applications. Bundles become entries with a stable item key, a title that
// prefers a Chinese localised name and the names search matches against; at most one entry per key is kept
// when an application turns up in several places. A plain value: the engine keeps it behind its own mutex.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quorvel_mac_core/bundle.hpp"

namespace quorvel_mac_core::catalog {

namespace fs = std::filesystem;

// Declared order matters: Scan beats Spotlight when two copies share a key.
enum class AppSource { Scan, Spotlight };

// Deepest folder level a scan lists below a root; bundles one level further down are still found.
inline constexpr int max_walk_depth = 3;

struct AppEntry {
  std::string key;
  std::string bundle_id;
  fs::path path;
  std::string file_stem;
  std::string title;
  std::vector<std::string> names;  // title first
  std::int64_t mtime_ns = 0;
  AppSource source = AppSource::Scan;

  static AppEntry from_bundle(const bundle::BundleInfo& info, AppSource source);
  friend bool operator==(const AppEntry&, const AppEntry&) = default;
};

struct CatalogDiff {
  std::uint64_t added = 0;
  std::uint64_t removed = 0;
  std::uint64_t changed = 0;
  bool any() const { return added + removed + changed > 0; }
  friend bool operator==(const CatalogDiff&, const CatalogDiff&) = default;
};

// Reads one bundle as bundle::read_bundle does; tests put readers of their own in its place.
using BundleReader = std::function<std::optional<bundle::BundleInfo>(const fs::path&)>;

// What a walk reads bundles with, and the stop it looks at before each bundle: once stopped, it reads nothing
// more, and what it found so far is not all there is.
struct ScanContext {
  BundleReader read = bundle::read_bundle;
  std::stop_token stop;
  bool stopped() const { return stop.stop_requested(); }
};

// What one path the folder watcher named holds now, read from the disk without the catalogue, so that the
// engine holds the catalogue's lock only to apply it.
struct BundleChange {
  enum class Kind {
    gone,        // missing or not a folder: what lay there goes
    unreadable,  // a bundle whose Info.plist cannot be read at that moment (half-written): kept as it was
    bundle,      // a bundle: it replaces the entries at its path
    folder,      // a folder: what its walk found replaces everything under it
  };
  Kind kind = Kind::gone;
  fs::path path;
  std::vector<AppEntry> found;  // a bundle's entry when a full scan would list it; a folder's walk
};

// Re-reads the named paths (bundles, folders, or paths that are gone). `roots` are the scan roots: a path is
// only walked as deep as a full scan from its root would go, so both always agree. After a stop the changes
// are incomplete: the caller drops them.
std::vector<BundleChange> read_bundle_changes(const std::vector<fs::path>& paths, const std::vector<fs::path>& roots,
                                              const ScanContext& context = {});

class Catalog {
 public:
  explicit Catalog(std::vector<AppEntry> entries = {});

  // Pointers stay valid until the next change of the catalogue.
  const AppEntry* get(std::string_view key) const;
  const AppEntry* find_by_path(const fs::path& path) const;
  const std::vector<AppEntry>& apps() const { return apps_; }
  // Every entry with exactly that key, shadowed copies included, in the order they were added.
  std::vector<AppEntry> copies(std::string_view key) const;

  CatalogDiff replace_source(AppSource source, std::vector<AppEntry> found);
  // Applies what `read_bundle_changes` found, in order; reads nothing.
  CatalogDiff apply_bundle_changes(std::vector<BundleChange> changes);

 private:
  void rebuild();
  void remove_under(const fs::path& path);

  std::vector<AppEntry> entries_;
  std::vector<AppEntry> apps_;
  std::unordered_map<std::string, std::size_t> by_key_;
  std::unordered_map<std::string, std::size_t> by_path_;  // keyed by quorvel_mac_sys::path_key
};

CatalogDiff diff(const std::vector<AppEntry>& old_apps, const std::vector<AppEntry>& new_apps);

struct ScanResult {
  std::vector<AppEntry> apps;
  double ms = 0;
  bool stopped = false;  // the stop came before the walk was done: `apps` holds only part of the roots
};

ScanResult scan(const std::vector<fs::path>& roots, const ScanContext& context = {});
void walk(const fs::path& folder, int depth, std::vector<AppEntry>& found, const ScanContext& context = {});
std::vector<AppEntry> scan_fixed(const std::vector<fs::path>& paths, const ScanContext& context = {});
std::vector<fs::path> default_roots(const fs::path& home);
bool is_helper(const bundle::BundleInfo& info);
bool is_app_bundle(const fs::path& path);
// True when some folder above the bundle is itself an application bundle.
bool inside_other_bundle(const fs::path& path);

}  // namespace quorvel_mac_core::catalog
