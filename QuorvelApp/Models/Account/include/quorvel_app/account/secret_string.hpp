#pragma once
// Text that must not outlive its use (passwords, codes, recovery keys): the bytes are zeroed whenever the value is
// replaced, moved from or destroyed, so no copy lingers in freed memory.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvel_app::account {

// Zeroes the bytes of `text` in place and empties it.
void wipe(std::string& text);
// Zeroes every string held anywhere inside `value` (request and reply buffers).
void wipe(nlohmann::json& value);

class SecretString {
 public:
  SecretString() = default;
  SecretString(std::string text) : text_(text) { wipe(text); }  // NOLINT: implicit from typed text
  SecretString(const char* text) : text_(text) {}               // NOLINT
  SecretString(const SecretString& other) : text_(other.text_) {}
  SecretString(SecretString&& other) noexcept : text_(other.text_) { wipe(other.text_); }
  SecretString& operator=(const SecretString& other);
  SecretString& operator=(SecretString&& other) noexcept;
  ~SecretString() { wipe(text_); }

  const std::string& str() const { return text_; }
  std::string_view view() const { return text_; }
  bool empty() const { return text_.empty(); }
  void clear() { wipe(text_); }

  friend bool operator==(const SecretString& a, const SecretString& b) { return a.text_ == b.text_; }

 private:
  std::string text_;
};

}  // namespace quorvel_app::account
