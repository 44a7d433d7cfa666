#include "unicode_text.hpp"

#include "quorvel_core/normalize.hpp"
#include "quorvel_core/utf8.hpp"

namespace quorvel_cloud::detail {

std::optional<char32_t> next_scalar(std::string_view text, std::size_t& pos) {
  const quorvel_core::utf8::Decoded d = quorvel_core::utf8::decode(text, pos);
  // The walker reads a malformed byte as U+FFFD; only a U+FFFD actually written there is one.
  const bool malformed = d.c == quorvel_core::utf8::replacement && text.substr(pos, d.length) != "\xEF\xBF\xBD";
  pos += d.length;
  if (malformed) return std::nullopt;
  return d.c;
}

bool is_white_space(char32_t c) { return quorvel_core::is_white_space(c); }

bool is_valid_utf8(std::string_view text) { return quorvel_core::utf8::is_valid(text); }

std::size_t count_scalars(std::string_view text) { return quorvel_core::utf8::count(text); }

std::string_view trim_white_space(std::string_view text) { return quorvel_core::trim_white_space(text); }

}  // namespace quorvel_cloud::detail
