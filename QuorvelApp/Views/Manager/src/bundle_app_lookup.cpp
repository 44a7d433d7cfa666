/*
 * Finds application bundles by bundle identifier and gives the name to show for a bundle path.
 * Identifiers are taken from the text of a bundle's Info.plist and titles from a second source;
 * both readers are passed in, so the lookup depends on neither the disk nor the engine directly.
 * The first identifier lookup walks the roots and builds an index that later lookups reuse, and
 * titles are remembered by path in the same way. These caches are filled inside const methods with
 * no lock here, so calls on one object must not overlap.
 */
#include "quorvel_app/manager_views/bundle_app_lookup.hpp"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app::manager_views {

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t maxPlistBytes = 1 << 20;
// Bundles sit at the top of an applications folder or one folder below it (e.g. "Utilities").
constexpr int scanDepth = 2;

std::string unescapeXml(std::string text) {
  // The ampersand entity comes last: "&amp;lt;" must become "&lt;", while decoding it first would
  // go on to produce "<".
  const std::pair<std::string_view, std::string_view> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities) {
    // The search resumes after the inserted text, so "&amp;amp;" gives "&amp;" and is not decoded
    // twice.
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + plain.size()))
      text.replace(at, entity.size(), plain);
  }
  return text;
}

// Calls `found` for every bundle at the top of `folder` or below it, down to `depth` levels.
void forEachBundle(const fs::path& folder, int depth, const std::function<void(const fs::path&)>& found) {
  std::error_code error;
  // With an error_code a missing or unreadable folder ends its walk instead of throwing. A failed
  // is_directory() costs one entry only, since increment() sets the error anew.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const auto& path = it->path();
    if (!it->is_directory(error)) continue;
    // A bundle is reported but not entered, so applications nested inside it stay out. With depth
    // 2, Utilities/X.app is found and A/B/X.app is not.
    if (path.extension() == ".app")
      found(path);
    else if (depth > 1)
      forEachBundle(path, depth - 1, found);
  }
}

}  // namespace

// Searches the text without parsing the XML: only whitespace may stand between the first matching
// key and its <string>. Other layouts, and an empty value, count as no identifier.
std::optional<std::string> bundleIdentifierInPlist(std::string_view xml) {
  constexpr std::string_view key = "<key>CFBundleIdentifier</key>";
  auto at = xml.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  at = xml.find_first_not_of(" \t\r\n", at + key.size());
  constexpr std::string_view open = "<string>";
  if (at == std::string_view::npos || xml.substr(at, open.size()) != open) return std::nullopt;
  at += open.size();
  auto close = xml.find("</string>", at);
  if (close == std::string_view::npos) return std::nullopt;
  auto value = unescapeXml(std::string(xml.substr(at, close - at)));
  if (value.empty()) return std::nullopt;
  return value;
}

// readPlist must be callable, as it is called unchecked; readTitle may be empty, and names then
// come from the file name.
BundleAppLookup::BundleAppLookup(std::vector<std::filesystem::path> roots, PlistReader readPlist, TitleReader readTitle)
    : roots_(std::move(roots)), readPlist_(std::move(readPlist)), readTitle_(std::move(readTitle)) {}

BundleAppLookup::TitleReader BundleAppLookup::catalogueTitles(std::weak_ptr<const Engine> engine) {
  // The reader holds the engine weakly, so it does not prolong its life; once the engine is gone,
  // displayName() falls back to the file name.
  return [engine = std::move(engine)](const std::string& bundlePath) -> std::optional<std::string> {
    auto alive = engine.lock();
    if (!alive) return std::nullopt;
    auto diagnosis = calls::catalogDiagnose(*alive, DiagnoseParams{.query = std::nullopt, .path = bundlePath});
    // Only an application the catalogue holds (found, hidden, or a copy of one it keeps) comes with its title.
    if (!diagnosis || diagnosis->matches.empty() || diagnosis->matches.front().title.empty()) return std::nullopt;
    return diagnosis->matches.front().title;
  };
}

std::vector<std::filesystem::path> BundleAppLookup::defaultRoots() {
  std::vector<fs::path> roots{"/Applications"};
  // An empty HOME is skipped too, as it would yield the relative folder "Applications".
  if (const char* home = std::getenv("HOME"); home && *home) roots.push_back(fs::path(home) / "Applications");
  roots.emplace_back("/System/Applications");
  return roots;
}

std::optional<std::string> BundleAppLookup::readPlistFile(const std::filesystem::path& plist) {
  std::error_code error;
  auto size = fs::file_size(plist, error);
  // The size is checked before anything is read, so an oversized file never reaches memory.
  if (error || size > maxPlistBytes) return std::nullopt;
  std::ifstream in(plist, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void BundleAppLookup::index() const {
  // Created before the walk, so that a walk that finds nothing still counts as done and is not
  // repeated.
  byIdentifier_.emplace();
  for (const auto& root : roots_)
    forEachBundle(root, scanDepth, [this](const fs::path& bundle) {
      // The first bundle with an identifier stays: with the default roots, a copy in /Applications
      // wins over one in /System/Applications.
      if (auto identifier = bundleIdentifier(bundle.string())) byIdentifier_->emplace(*identifier, bundle.string());
    });
}

std::optional<std::string> BundleAppLookup::applicationPath(std::string_view bundleId) const {
  if (bundleId.empty()) return std::nullopt;
  if (!byIdentifier_) index();
  auto found = byIdentifier_->find(bundleId);
  if (found == byIdentifier_->end()) return std::nullopt;
  return found->second;
}

std::string BundleAppLookup::displayName(std::string_view path) const {
  fs::path p{std::string(path)};
  while (!p.empty() && p.filename().empty()) p = p.parent_path();  // trailing slashes
  auto name = p.filename().string();
  // "Notes.app" goes on to lose its suffix; a plain file name, or one that is just ".app", is
  // returned whole.
  if (name.size() <= 4 || !name.ends_with(".app")) return name.empty() ? std::string(path) : name;
  name.resize(name.size() - 4);
  if (!readTitle_) return name;
  auto known = titles_.find(p.string());
  // The fallback name is stored as well, so the title reader is asked once per path even when it
  // knows no title.
  if (known == titles_.end()) known = titles_.emplace(p.string(), readTitle_(p.string()).value_or(name)).first;
  return known->second;
}

std::optional<std::string> BundleAppLookup::bundleIdentifier(std::string_view path) const {
  auto text = readPlist_(fs::path(std::string(path)) / "Contents" / "Info.plist");
  return text ? bundleIdentifierInPlist(*text) : std::nullopt;
}

}  // namespace quorvel_app::manager_views
