#pragma once
// A strict, allocation-light reader of JSON text for replies too large to be worth a document tree: it walks the
// text once, checks it as a full parser would (grammar, escapes, UTF-8), decodes only the strings the caller asks
// for.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel_app::manager::json_scan {

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // The first character of the next value, after white space; '\0' at the end.
  char peek();
  // True once only white space is left.
  bool atEnd() { return peek() == '\0' && at_ == text_.size(); }

  // Any value, checked and skipped.
  bool skipValue();
  // A string; decoded into `out` when it is given.
  bool readString(std::string* out);
  // A number as JSON writes it: an integer that fits is exact, any other number is truncated from its double.
  std::optional<std::int64_t> readNumber();
  std::optional<bool> readBool();

  // The members of the object that comes next: `member(key)` must read or skip the member's value and answer
  // whether that went well.
  template <typename Member>
  bool object(Member&& member) {
    if (!open('{')) return false;
    std::string key;
    for (bool first = true;; first = false) {
      if (peek() == '}') return close();
      if (!first && !expect(',')) return false;
      if (peek() != '"' || !readString(&key) || !expect(':') || !member(key)) return false;
    }
  }
  // The elements of the array that comes next, each read or skipped by `element()`.
  template <typename Element>
  bool array(Element&& element) {
    if (!open('[')) return false;
    for (bool first = true;; first = false) {
      if (peek() == ']') return close();
      if (!first && !expect(',')) return false;
      if (!element()) return false;
    }
  }

 private:
  static constexpr int max_depth = 256;

  bool open(char bracket);
  // Past the closing bracket.
  bool close() {
    ++at_;
    --depth_;
    return true;
  }
  bool expect(char c);
  bool skipNumber();
  bool literal(std::string_view word);
  bool utf8Sequence(std::string* out);
  bool escape(std::string* out);

  std::string_view text_;
  std::size_t at_ = 0;
  int depth_ = 0;
};

}  // namespace quorvel_app::manager::json_scan
