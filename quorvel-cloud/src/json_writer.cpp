/*
 * Appends JSON tokens to one string, with need_comma_ as the only state between calls. A finished
 * value sets the flag, an opening bracket or a key clears it, and each new token asks separate()
 * for a comma first. Nesting is not checked, so the caller must pair brackets and put a key before
 * each object member.
 */
#include "json_writer.hpp"

#include "quorvel_cloud/base64.hpp"
#include "unicode_text.hpp"

namespace quorvel_cloud::detail {

void JsonWriter::open(char bracket) {
  separate();
  out_ += bracket;
  need_comma_ = false;
}

void JsonWriter::close(char bracket) {
  out_ += bracket;
  need_comma_ = true;
}

void JsonWriter::separate() {
  if (need_comma_) out_ += ',';
}

void JsonWriter::key(std::string_view name) {
  // The name is written as a string, which also places the comma before it; clearing the flag then
  // keeps the value from getting one. For {"a":1,"b":2} the comma comes from the key "b", not from
  // the 2.
  string(name);
  out_ += ':';
  need_comma_ = false;
}

void JsonWriter::string(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  separate();
  out_ += '"';
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const auto c = next_scalar(text, pos);
    // An ill-formed sequence yields no scalar, but pos must still have moved on or this loop would
    // not end.
    if (!c) {
      out_ += "\xEF\xBF\xBD";
      continue;
    }
    switch (*c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\b': out_ += "\\b"; break;
      case '\f': out_ += "\\f"; break;
      case '\n': out_ += "\\n"; break;
      case '\r': out_ += "\\r"; break;
      case '\t': out_ += "\\t"; break;
      default:
        if (*c < 0x20) {
          out_ += "\\u00";
          out_ += hex[*c >> 4];
          out_ += hex[*c & 0x0F];
        } else {
          out_.append(text.substr(start, pos - start));
        }
    }
  }
  out_ += '"';
  need_comma_ = true;
}

void JsonWriter::number(std::uint64_t value) {
  separate();
  out_ += std::to_string(value);
  need_comma_ = true;
}

void JsonWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
  need_comma_ = true;
}

void JsonWriter::null() {
  separate();
  out_ += "null";
  need_comma_ = true;
}

void JsonWriter::base64(std::span<const std::uint8_t> bytes) {
  separate();
  out_ += '"';
  out_ += encode_base64(bytes);
  out_ += '"';
  need_comma_ = true;
}

}  // namespace quorvel_cloud::detail
