#pragma once
// What an application bundle says about itself: identifier, names, package type and flags from
// Contents/Info.plist, and its Chinese and English localised names. The only code that opens bundle files;
// nothing here reports an error: an unreadable bundle is simply not an application.

#include <plist/plist.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_mac_core::bundle {

struct BundleInfo {
  std::filesystem::path path;  // as given
  std::string bundle_id;
  std::string file_stem;     // lossy UTF-8
  std::string name;          // CFBundleName
  std::string display_name;  // CFBundleDisplayName, else name, else file stem
  std::vector<std::string> localized;
  std::string package_type;
  std::int64_t mtime_ns = 0;  // of Contents/Info.plist
  bool background_only = false;
  bool ui_element = false;

  friend bool operator==(const BundleInfo&, const BundleInfo&) = default;
};

// Every text kept from a bundle is bounded, since the catalogue, the search index and the app cache each hold
// copies of it for every application (about 17 bytes of memory for each character of a name): real names
// have a few dozen characters, a bundle a handful of them, identifiers fewer than a hundred characters. A
// longer name is cut after the last whole character (grapheme) within the limit and trimmed again; a longer
// identifier or package type cannot be cut without becoming another one's, so such a bundle is damaged and
// not read at all.
// Characters (Unicode scalar values) of a name, display name or localised name.
inline constexpr std::size_t max_name_chars = 256;
// Characters of all localised names of a bundle together: a name that would pass it is left out, and so is
// every name after it. Eight languages in four places could otherwise give 32 names of the longest kind.
inline constexpr std::size_t max_localized_chars = 1'024;
// Characters of CFBundleIdentifier and CFBundlePackageType.
inline constexpr std::size_t max_identifier_chars = 255;

// `text` (valid UTF-8) cut to at most `max_chars` scalar values, at a boundary between user-perceived
// characters when there is one; the text itself when it is short enough.
std::string cut_to_chars(std::string text, std::size_t max_chars);

// The language folders whose names are read, Simplified Chinese first.
inline constexpr std::string_view localized_languages[] = {"zh-Hans", "zh_CN", "zh-CN",   "zh_Hans",
                                                           "zh",      "en",    "English", "Base"};

std::optional<BundleInfo> read_bundle(const std::filesystem::path& path);
// The CFBundleExecutable of the bundle's Info.plist when it is one plain file name; nothing otherwise.
std::optional<std::string> bundle_executable(const std::filesystem::path& path);
std::vector<std::string> localized_names(const std::filesystem::path& path);
// The string entries of one InfoPlist.strings (a property list, else old-style text); with `only`, just
// those keys, which spares a large file's other entries.
std::map<std::string, std::string> read_strings_file(const std::filesystem::path& file,
                                                     std::span<const std::string_view> only = {});
// The old-style text form of .strings files (UTF-8 or UTF-16 with a byte-order mark).
std::map<std::string, std::string> parse_strings(std::string_view bytes, std::span<const std::string_view> only = {});
// A flag as Info.plist writers spell it: a boolean, the integer 1, or "1"/"true"/"yes" in any case.
bool plist_flag(plist_t dict, const char* key);

}  // namespace quorvel_mac_core::bundle
