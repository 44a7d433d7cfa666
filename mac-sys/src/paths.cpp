/*
 * Breaks path text into components and answers comparisons, hash keys and name questions from that
 * one split, so different spellings of a path give the same result. The work is on text alone: no
 * link is resolved and the disk is not read. ".." stays an ordinary component, so "/a/../b" is not
 * the same path as "/b". Stem and extension start from the file name and have no value when the
 * path has none.
 */
#include "quorvel_mac_sys/paths.hpp"

#include <cstdlib>

#include "quorvel_mac_sys/text.hpp"

namespace quorvel_mac_sys {

std::vector<std::string> path_components(const fs::path& path) {
  const std::string& text = path.native();
  std::vector<std::string> out;
  if (!text.empty() && text.front() == '/') out.emplace_back("/");
  std::size_t pos = 0;
  // The bound includes text.size() so that pos may stand just past a final slash; the empty piece
  // found there is dropped. "/a//./b/" gives "/", "a", "b".
  while (pos <= text.size()) {
    std::size_t end = text.find('/', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view comp(text.data() + pos, end - pos);
    if (!comp.empty() && comp != ".") out.emplace_back(comp);
    pos = end + 1;
  }
  return out;
}

bool is_under(const fs::path& path, const fs::path& base) {
  const auto p = path_components(path);
  const auto b = path_components(base);
  // An empty base has no components, so every path counts as lying under it.
  if (b.size() > p.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (p[i] != b[i]) return false;
  }
  return true;
}

bool same_path(const fs::path& a, const fs::path& b) { return path_components(a) == path_components(b); }

std::string path_key(const fs::path& path) {
  std::string key;
  for (const auto& c : path_components(path)) {
    // The NUL after each component keeps the borders: without it "ab/c" and "a/bc" would share a
    // key.
    key.append(c);
    key.push_back('\0');
  }
  return key;
}

std::optional<std::string> file_name_of(const fs::path& path) {
  const auto comps = path_components(path);
  if (comps.empty() || comps.back() == "/" || comps.back() == "..") return std::nullopt;
  return comps.back();
}

std::optional<std::string> file_stem_of(const fs::path& path) {
  auto name = file_name_of(path);
  if (!name) return std::nullopt;
  const std::size_t dot = name->rfind('.');
  if (dot == std::string::npos || dot == 0) return name;
  return name->substr(0, dot);
}

std::optional<std::string> extension_of(const fs::path& path) {
  auto name = file_name_of(path);
  if (!name) return std::nullopt;
  const std::size_t dot = name->rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

bool has_app_extension(const fs::path& path) {
  const auto ext = extension_of(path);
  return ext && equals_ascii_nocase(*ext, "app");
}

std::vector<fs::path> default_roots(const fs::path& home) {
  return {"/Applications", "/System/Applications", home / "Applications", "/System/Library/CoreServices/Applications"};
}

fs::path temporary_folder() {
  for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR"}) {
    const char* value = std::getenv(name);
    // A variable set to empty text counts as unset, and the next one is tried.
    if (value != nullptr && *value != '\0') return value;
  }
  return "/tmp";
}

std::string percent_encode(std::string_view bytes, bool keep_slash) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : bytes) {
    // Bytes from 0x80 up can be negative as char, which would spoil the table index below; 0xE4
    // becomes "%E4".
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~' || (keep_slash && c == '/');
    if (unreserved) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 0xF]);
    }
  }
  return out;
}

}  // namespace quorvel_mac_sys
