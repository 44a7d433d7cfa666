/*
 * Recognises a query that names a path and builds the item shown for it. parse trims, unquotes and
 * decodes the text and returns a path without trailing slashes, or nothing; this step is purely
 * textual. item then asks the file system about that path and stores the path in the item's key,
 * from which path_of_key recovers it later.
 */
#include "search/path_query.hpp"

#include <quorvel_core/fill.hpp>
#include <quorvel_core/normalize.hpp>
#include <quorvel_core/utf8.hpp>
#include <quorvel_mac_sys/paths.hpp>
#include <quorvel_mac_sys/text.hpp>

#include "path_query_texts.hpp"

namespace quorvel_mac_core::path_query {
namespace {

namespace fs = std::filesystem;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent escapes decoded; a broken escape or bytes that are not UTF-8 give nothing.
std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must lie inside the text: in "a%2" the sign is at 1 and the size is 3, so 1 + 2
    // >= 3 rejects it.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // "%41" gives 4 * 16 + 1 = 65, the letter A. A multi-byte character arrives one byte at a
    // time, so UTF-8 can be checked only once the whole text is decoded.
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  if (!quorvel_core::utf8::is_valid(out)) return std::nullopt;
  return out;
}

std::string remove_shell_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      if (i + 1 < text.size()) out.push_back(text[++i]);
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

// Removes one pair of matching quotes around the text.
bool unquote(std::string_view& text) {
  for (char quote : {'"', '\''}) {
    // The size test keeps a single quote character from counting as both the opening and the
    // closing one.
    if (text.size() > 1 && text.front() == quote && text.back() == quote) {
      text = text.substr(1, text.size() - 2);
      return true;
    }
  }
  return false;
}

// Relative paths and forms such as "~name" give nothing, which is how ordinary search text is told
// from a path.
std::optional<fs::path> resolve(std::string_view text, const fs::path& home) {
  if (text == "~") return home;
  if (text.starts_with("~/")) {
    // "~//x" is "~/x": the rest never stands alone as an absolute path.
    std::string_view rest = text.substr(2);
    while (rest.starts_with('/')) rest.remove_prefix(1);
    return home / fs::path(std::string(rest));
  }
  if (text.starts_with('/')) return fs::path(std::string(text));
  return std::nullopt;
}

fs::path without_trailing_slashes(const fs::path& path) {
  std::string text = quorvel_mac_sys::lossy_utf8(path.native());
  while (!text.empty() && text.back() == '/') text.pop_back();
  // The root consists of slashes alone and would otherwise end up empty.
  if (text.empty()) text = "/";
  return fs::path(std::move(text));
}

}  // namespace

std::optional<fs::path> parse(std::string_view query, const fs::path& home) {
  std::string_view text = quorvel_core::trim_white_space(query);
  if (text.empty()) return std::nullopt;
  // The explicit length 3 is required: without it the view would end at the NUL and that character
  // would not be searched for.
  if (text.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos) return std::nullopt;
  const bool quoted = unquote(text);
  text = quorvel_core::trim_white_space(text);

  std::string body;
  if (text.starts_with("file://")) {
    std::string_view rest = text.substr(7);
    if (rest.starts_with("localhost")) rest.remove_prefix(9);
    auto decoded = percent_decode(rest);
    // A "%00" becomes a NUL only through decoding, so the check on the raw query cannot catch it.
    if (!decoded || decoded->find('\0') != std::string::npos) return std::nullopt;
    body = std::move(*decoded);
  } else if (quoted) {
    body = std::string(text);
  } else {
    // Only bare text is unescaped; between quotes or in a URL a backslash belongs to the name.
    body = remove_shell_escapes(text);
  }
  auto resolved = resolve(body, home);
  if (!resolved) return std::nullopt;
  return without_trailing_slashes(*resolved);
}

std::string abbreviate(const fs::path& path, const fs::path& home) {
  const auto path_parts = quorvel_mac_sys::path_components(path);
  const auto home_parts = quorvel_mac_sys::path_components(home);
  // Whole components are compared, so "/home/me2" is not taken to be inside "/home/me". The size
  // test comes before std::equal so that it cannot run past the end of the shorter path.
  const bool inside = !home_parts.empty() && home_parts.size() <= path_parts.size() &&
                      std::equal(home_parts.begin(), home_parts.end(), path_parts.begin());
  if (!inside) return quorvel_mac_sys::lossy_utf8(path.native());
  if (home_parts.size() == path_parts.size()) return "~";
  std::string out = "~";
  for (std::size_t i = home_parts.size(); i < path_parts.size(); ++i) {
    out += '/';
    out += path_parts[i];
  }
  return quorvel_mac_sys::lossy_utf8(out);
}

items::Item item(const fs::path& path, const fs::path& home) {
  const std::string text = quorvel_mac_sys::lossy_utf8(path.native());
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  const bool exists = !ec && fs::exists(status);
  const std::string shown = abbreviate(path, home);

  items::Item out;
  out.key = std::string(kKeyPrefix) + text;
  out.kind = items::ItemKind::path;
  const std::string name = path.filename().native();
  // The root has no file name, so it is titled "/".
  out.title = name.empty() ? "/" : quorvel_mac_sys::lossy_utf8(name);
  // A missing path still gives an item, which says so in its subtitle and has no icon path.
  if (!exists) {
    out.subtitle = quorvel_core::fill(texts::kMissing, shown);
  } else {
    out.subtitle = quorvel_core::fill(fs::is_directory(status) ? texts::kFolder : texts::kFile, shown);
    out.icon_path = text;
  }
  return out;
}

std::optional<fs::path> path_of_key(std::string_view key) {
  if (!key.starts_with(kKeyPrefix)) return std::nullopt;
  std::string_view rest = key.substr(kKeyPrefix.size());
  // A bare prefix with no path after it gives nothing either.
  if (rest.empty() || rest.find('\0') != std::string_view::npos) return std::nullopt;
  return fs::path(std::string(rest));
}

}  // namespace quorvel_mac_core::path_query
