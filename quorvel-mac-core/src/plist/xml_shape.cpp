#include <string_view>

#include "quorvel_mac_core/plist_read.hpp"

namespace quorvel_mac_core::plist {
namespace {

constexpr auto npos = std::string_view::npos;

// The position just past the '>' that closes the tag opened at `open`, outside quoted attribute values; npos
// when the tag never closes.
std::size_t tag_end(std::string_view text, std::size_t open) {
  char quote = 0;
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return npos;
}

// The position just past `terminator`, searched from `from`; npos when it does not occur.
std::size_t past(std::string_view text, std::size_t from, std::string_view terminator) {
  const std::size_t at = text.find(terminator, from);
  return at == npos ? npos : at + terminator.size();
}

}  // namespace

std::optional<Expansion> xml_shape_within(std::string_view text, const Budget& budget) {
  // Every element becomes at most one node and every node's string comes from the text around or inside
  // the elements, so counting both bounds what libplist builds.
  std::size_t depth = 0;
  std::uint64_t elements = 0;
  std::uint64_t text_bytes = 0;
  std::size_t i = 0;
  for (std::size_t open = text.find('<'); open != npos; open = text.find('<', i)) {
    text_bytes += open - i;
    const std::string_view rest = text.substr(open);
    std::size_t next = npos;
    if (rest.starts_with("<!--")) {
      next = past(text, open + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      next = past(text, open + 9, "]]>");
      if (next != npos) text_bytes += next - open - 12;
    } else if (rest.starts_with("<?")) {
      next = past(text, open + 2, "?>");
    } else if (rest.starts_with("<!")) {
      next = tag_end(text, open);
    } else if (rest.starts_with("</")) {
      if (depth == 0) return std::nullopt;
      --depth;
      next = tag_end(text, open);
    } else {
      next = tag_end(text, open);
      if (next != npos && ++elements > budget.nodes) return std::nullopt;
      if (next != npos && text[next - 2] != '/' && ++depth > budget.depth) return std::nullopt;
    }
    if (next == npos || text_bytes > budget.string_bytes) return std::nullopt;
    i = next;
  }
  text_bytes += text.size() - i;
  if (text_bytes > budget.string_bytes) return std::nullopt;
  return Expansion{elements, text_bytes};
}

}  // namespace quorvel_mac_core::plist
