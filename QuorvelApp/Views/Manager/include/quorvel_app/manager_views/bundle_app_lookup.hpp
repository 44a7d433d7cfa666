#pragma once
// Application look-ups over application bundles on disk: a bundle's identifier is read from its
// Contents/Info.plist (XML form), an identifier is found by scanning the application folders.
//
// The editors ask for applications by identifier at every keystroke (the open-with name, the terminal chooser), so
// the folders are scanned once, on the first such question, and answered from memory afterwards: one look-up
// lives as long as its window. Used on the main thread only.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/manager/app_lookup.hpp"
#include "quorvel_app/shell/engine.hpp"

namespace quorvel_app::manager_views {

class BundleAppLookup : public manager::AppLookup {
 public:
  // The text of a property list file, or nothing when it cannot be read.
  using PlistReader = std::function<std::optional<std::string>(const std::filesystem::path& plist)>;
  // The name an application bundle is shown by, or nothing when none is known for the path.
  using TitleReader = std::function<std::optional<std::string>(const std::string& bundlePath)>;

  // The folders searched for an identifier, in order; by default "/Applications", "~/Applications" and
  // "/System/Applications". Without a title reader a bundle is called by its file name.
  explicit BundleAppLookup(std::vector<std::filesystem::path> roots = defaultRoots(),
                           PlistReader readPlist = readPlistFile, TitleReader readTitle = {});
  static std::vector<std::filesystem::path> defaultRoots();
  // Reads the file when it is at most 1 MiB.
  static std::optional<std::string> readPlistFile(const std::filesystem::path& plist);
  // The title the engine's catalogue shows for the bundle (its localized display name), asked with
  // "catalog.diagnose": Linux has no file manager that knows a bundle's display name, and the launcher shows the
  // catalogue's.
  static TitleReader catalogueTitles(std::weak_ptr<const Engine> engine);

  std::optional<std::string> applicationPath(std::string_view bundleId) const override;
  // A bundle's title as the title reader gives it (asked once per path), else the file name without ".app".
  std::string displayName(std::string_view path) const override;
  std::optional<std::string> bundleIdentifier(std::string_view path) const override;

 private:
  void index() const;

  std::vector<std::filesystem::path> roots_;
  PlistReader readPlist_;
  TitleReader readTitle_;
  mutable std::map<std::string, std::string, std::less<>> titles_;
  // Identifier -> the first bundle carrying it, in the order of the folders; filled on first use.
  mutable std::optional<std::map<std::string, std::string, std::less<>>> byIdentifier_;
};

// The value of CFBundleIdentifier in the text of an XML property list, or nothing.
std::optional<std::string> bundleIdentifierInPlist(std::string_view xml);

}  // namespace quorvel_app::manager_views
