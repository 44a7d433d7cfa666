/*
 * Appends JSON strings, string arrays, integers and object keys straight to the caller's buffer,
 * without building a JSON value for well-formed text. The array writer puts each element through
 * the string writer, which checks the UTF-8 first. Commas between object members are left to the
 * caller.
 */
#include "quorvel_core/json_text.hpp"

#include <charconv>

#include "quorvel_core/strict_json.hpp"
#include "quorvel_core/utf8.hpp"

namespace quorvel_core {
namespace {

// Whether the text is well-formed UTF-8; anything else is left to the shared writer, which replaces it.
bool well_formed(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const utf8::Decoded d = utf8::decode(text, pos);
    // The decoder gives the replacement character for malformed bytes, but the text may hold a
    // real U+FFFD, told apart by its three bytes.
    if (d.c == utf8::replacement && text.substr(pos, 3) != "\xEF\xBF\xBD") return false;
    pos += d.length;
  }
  return true;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  if (!well_formed(text)) {
    out += dump_json(nlohmann::json(std::string(text)));
    return;
  }
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t plain = 0;  // start of the run not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // For a"b the quote at i = 1 copies a and moves plain to 2; the append after the loop copies
    // b.
    out.append(text.substr(plain, i - plain));
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 0xF]);
    }
  }
  out.append(text.substr(plain));
  out.push_back('"');
}

void append_json_strings(std::string& out, const std::vector<std::string>& texts) {
  out.push_back('[');
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out.push_back(',');
    append_json_string(out, texts[i]);
  }
  out.push_back(']');
}

void append_json_number(std::string& out, std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters.
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, written.ptr);
}

// The key is copied unescaped, so it must hold no quote, backslash or control character.
void append_json_key(std::string& out, std::string_view key) {
  out.push_back('"');
  out.append(key);
  out += "\":";
}

}  // namespace quorvel_core
