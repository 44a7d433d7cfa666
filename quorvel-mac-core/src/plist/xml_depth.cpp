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

bool xml_depth_within(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  for (std::size_t i = text.find('<'); i != npos; i = text.find('<', i)) {
    const std::string_view rest = text.substr(i);
    std::size_t next = npos;
    if (rest.starts_with("<!--")) {
      next = past(text, i + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      next = past(text, i + 9, "]]>");
    } else if (rest.starts_with("<?")) {
      next = past(text, i + 2, "?>");
    } else if (rest.starts_with("<!")) {
      next = tag_end(text, i);
    } else if (rest.starts_with("</")) {
      if (depth == 0) return false;
      --depth;
      next = tag_end(text, i);
    } else {
      next = tag_end(text, i);
      if (next != npos && text[next - 2] != '/' && ++depth > limit) return false;
    }
    if (next == npos) return false;
    i = next;
  }
  return true;
}

}  // namespace quorvel_mac_core::plist
