/*
 * Walks JSON text once with a single position, checking grammar, escapes and UTF-8 as it goes.
 * Reading and skipping share the same code: a null output pointer checks a string without storing
 * it. Nested values recurse through the object and array walkers, and open bounds how deep that
 * goes. A false or empty result leaves the position and depth wherever the failure struck, so the
 * caller has to give up the whole scan.
 */
#include "json_scan.hpp"

#include "quorvel_app/shell/utf8_append.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace quorvel_app::manager::json_scan {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Skips white space for good but leaves the returned character unread, so repeated calls give the
// same answer. A real NUL byte also returns '\0', which is why atEnd compares the position too.
char Scanner::peek() {
  while (at_ < text_.size()) {
    const char c = text_[at_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c;
    ++at_;
  }
  return '\0';
}

bool Scanner::expect(char c) {
  if (peek() != c) return false;
  ++at_;
  return true;
}

// Up to 256 brackets may be open at once and the next is refused, which bounds the recursion of
// skipValue and its use of the stack.
bool Scanner::open(char bracket) {
  if (depth_ == max_depth || !expect(bracket)) return false;
  ++depth_;
  return true;
}

// Compares at the exact position without skipping white space, so callers use peek first; the
// surrogate check in escape relies on this strictness.
bool Scanner::literal(std::string_view word) {
  if (text_.substr(at_, word.size()) != word) return false;
  at_ += word.size();
  return true;
}

bool Scanner::skipValue() {
  switch (peek()) {
    case '{': return object([this](const std::string&) { return skipValue(); });
    case '[': return array([this] { return skipValue(); });
    case '"': return readString(nullptr);
    case 't': return literal("true");
    case 'f': return literal("false");
    case 'n': return literal("null");
    default: return skipNumber();
  }
}

std::optional<bool> Scanner::readBool() {
  const char c = peek();
  if (c == 't' && literal("true")) return true;
  if (c == 'f' && literal("false")) return false;
  return std::nullopt;
}

// Takes the longest valid number and leaves what follows to the caller. For "01" it stops after
// the 0, and the 1 then fails where a comma or bracket is expected.
bool Scanner::skipNumber() {
  peek();
  const std::size_t start = at_;
  if (at_ < text_.size() && text_[at_] == '-') ++at_;
  if (at_ == text_.size() || !isDigit(text_[at_])) return false;
  if (text_[at_] == '0') {
    ++at_;
  } else {
    while (at_ < text_.size() && isDigit(text_[at_])) ++at_;
  }
  if (at_ < text_.size() && text_[at_] == '.') {
    ++at_;
    if (at_ == text_.size() || !isDigit(text_[at_])) return false;
    while (at_ < text_.size() && isDigit(text_[at_])) ++at_;
  }
  if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
    ++at_;
    if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
    if (at_ == text_.size() || !isDigit(text_[at_])) return false;
    while (at_ < text_.size() && isDigit(text_[at_])) ++at_;
  }
  return at_ > start;
}

// Checks the grammar first, then converts exactly the span that was passed over.
std::optional<std::int64_t> Scanner::readNumber() {
  peek();
  const std::size_t start = at_;
  if (!skipNumber()) return std::nullopt;
  const char* first = text_.data() + start;
  const char* last = text_.data() + at_;
  std::int64_t whole = 0;
  // The integer parse counts only if it used the whole span: "42" returns here, while "1.5" stops
  // at the point and goes on to the double, giving 1.
  if (auto [end, error] = std::from_chars(first, last, whole); error == std::errc() && end == last) return whole;
  double value = 0;
  if (auto [end, error] = std::from_chars(first, last, value); error != std::errc() || end != last) return std::nullopt;
  if (!std::isfinite(value)) return std::nullopt;
  // This is 2 to the 63rd power, one past the largest 64-bit integer, and converting a double
  // outside the range is undefined. The negative limit itself fits, hence the uneven comparison.
  constexpr double limit = 9.2233720368547758e18;
  if (value >= limit || value < -limit) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

bool Scanner::escape(std::string* out) {
  if (at_ == text_.size()) return false;
  const char c = text_[at_++];
  // Stays zero only for 'u', which sends that case on to the hexadecimal part.
  char plain = 0;
  switch (c) {
    case '"': plain = '"'; break;
    case '\\': plain = '\\'; break;
    case '/': plain = '/'; break;
    case 'b': plain = '\b'; break;
    case 'f': plain = '\f'; break;
    case 'n': plain = '\n'; break;
    case 'r': plain = '\r'; break;
    case 't': plain = '\t'; break;
    case 'u': break;
    default: return false;
  }
  if (plain) {
    if (out) out->push_back(plain);
    return true;
  }
  // Reads four hexadecimal digits and moves past them, or returns -1 without moving.
  const auto unit = [this]() -> int {
    if (text_.size() - at_ < 4) return -1;
    int v = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = hexValue(text_[at_ + static_cast<std::size_t>(i)]);
      if (h < 0) return -1;
      v = v * 16 + h;
    }
    at_ += 4;
    return v;
  };
  const int high = unit();
  // A low surrogate cannot come first.
  if (high < 0 || (high >= 0xDC00 && high <= 0xDFFF)) return false;
  std::uint32_t code = static_cast<std::uint32_t>(high);
  if (high >= 0xD800 && high <= 0xDBFF) {
    // A high surrogate must be followed by an escaped low one.
    if (!literal("\\u")) return false;
    const int low = unit();
    if (low < 0xDC00 || low > 0xDFFF) return false;
    // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
    code = 0x10000 + ((code - 0xD800) << 10) + static_cast<std::uint32_t>(low - 0xDC00);
  }
  if (out) appendUtf8(*out, static_cast<char32_t>(code));
  return true;
}

// Expects the position on a byte of 0x80 or more. The lead byte sets the length and narrows the
// range of the second byte, which rules out overlong forms and code points above U+10FFFF.
bool Scanner::utf8Sequence(std::string* out) {
  const auto lead = static_cast<unsigned char>(text_[at_]);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return false;
  }
  // Checked before the loop, so a sequence cut off by the end of the text is never read past it.
  if (text_.size() - at_ < length) return false;
  for (std::size_t i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text_[at_ + i]);
    if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return false;
  }
  if (out) out->append(text_.substr(at_, length));
  at_ += length;
  return true;
}

// On failure the output may hold the part decoded so far.
bool Scanner::readString(std::string* out) {
  if (!expect('"')) return false;
  if (out) out->clear();
  for (;;) {
    // Runs of plain ASCII are taken at once.
    const std::size_t run = at_;
    while (at_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      ++at_;
    }
    if (out) out->append(text_.substr(run, at_ - run));
    if (at_ == text_.size()) return false;
    const auto c = static_cast<unsigned char>(text_[at_]);
    if (c == '"') {
      ++at_;
      return true;
    }
    // JSON requires control characters in strings to be escaped.
    if (c < 0x20) return false;
    if (c == '\\') {
      ++at_;
      if (!escape(out)) return false;
    } else if (!utf8Sequence(out)) {
      return false;
    }
  }
}

}  // namespace quorvel_app::manager::json_scan
