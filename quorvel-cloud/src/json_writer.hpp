#pragma once
// Compact JSON written member by member, so that request bodies keep the declared member order (a generic JSON
// value would sort its keys). Non-ASCII text stays UTF-8; ill-formed UTF-8 becomes U+FFFD.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quorvel_cloud::detail {

class JsonWriter {
 public:
  // Reserving the whole body up front keeps secrets from being copied by a reallocation.
  explicit JsonWriter(std::size_t capacity = 256) { out_.reserve(capacity); }

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view name);

  void string(std::string_view text);
  void number(std::uint64_t value);
  void boolean(bool value);
  void null();
  void base64(std::span<const std::uint8_t> bytes);

  std::string take() { return std::move(out_); }

  // Worst-case length of `text` written as a JSON string.
  static std::size_t string_bound(std::string_view text) { return 6 * text.size() + 2; }

 private:
  void open(char bracket);
  void close(char bracket);
  void separate();

  std::string out_;
  bool need_comma_ = false;
};

}  // namespace quorvel_cloud::detail
