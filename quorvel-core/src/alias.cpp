/*
 * Derives an alias from a name by joining its words with single hyphens, keeping at most 128
 * characters.
 */
#include "quorvel_core/alias.hpp"

#include "quorvel_core/normalize.hpp"
#include "quorvel_core/utf8.hpp"

namespace quorvel_core {
namespace {

constexpr std::size_t max_alias_characters = 128;

bool breaks_words(char32_t c) { return c == '-' || is_white_space(c) || is_control(c); }

}  // namespace

std::string alias_from_name(std::string_view name) {
  std::string out;
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < name.size() && count < max_alias_characters;) {
    const utf8::Decoded d = utf8::decode(name, pos);
    pos += d.length;
    if (breaks_words(d.c)) {
      // Leading and repeated breaks are dropped before they count: "-a - b" gives "a-b", three
      // characters.
      if (out.empty() || out.back() == '-') continue;
      out.push_back('-');
    } else {
      utf8::append(out, d.c);
    }
    ++count;
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

}  // namespace quorvel_core
