#pragma once
// Path rules as the catalogue and the platform compare them: by whole components, so "/Applications/" equals
// "/Applications" and "/Applications2" does not lie under "/Applications".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_mac_sys {

namespace fs = std::filesystem;

// The components of a path: "/" first for an absolute path, then each name; empty names and "." are dropped.
std::vector<std::string> path_components(const fs::path& path);

// True when `path` equals `base` or lies below it, component by component.
bool is_under(const fs::path& path, const fs::path& base);

// True when both name the same components.
bool same_path(const fs::path& a, const fs::path& b);

// The component form as one text, usable as a hash key: equal exactly when `same_path` holds.
std::string path_key(const fs::path& path);

// The last component unless it is "..", else nothing.
std::optional<std::string> file_name_of(const fs::path& path);

// The file name without its last extension; a name starting with its only dot is its own stem.
std::optional<std::string> file_stem_of(const fs::path& path);

// The text after the last dot of the file name, when the name has one that is not its first character.
std::optional<std::string> extension_of(const fs::path& path);

// True when the extension is "app" in any ASCII letter case (the name only; no directory test).
bool has_app_extension(const fs::path& path);

// The four folders where macOS keeps applications, in scan order.
std::vector<fs::path> default_roots(const fs::path& home);

// Folder for short-lived private files: TMPDIR, else XDG_RUNTIME_DIR, else the system temporary folder.
fs::path temporary_folder();

// Percent-encodes every byte outside the RFC 3986 unreserved characters (and, when `keep_slash`, "/").
std::string percent_encode(std::string_view bytes, bool keep_slash);

}  // namespace quorvel_mac_sys
