#pragma once
// A clipboard held in memory, for tests.

#include <optional>
#include <string>

#include "quorvel_app/account/secret_clipboard.hpp"

namespace quorvel_app::account::testing {

class FakeClipboard : public SecretClipboard {
 public:
  void putSecret(const std::string& text) override {
    text_ = text;
    secret_ = true;
  }
  bool holdsExactly(const std::string& text) const override { return text_ && *text_ == text; }
  void clear() override {
    text_.reset();
    secret_ = false;
  }
  // Another program put something on the clipboard.
  void putOther(const std::string& text) {
    text_ = text;
    secret_ = false;
  }
  const std::optional<std::string>& text() const { return text_; }
  bool markedSecret() const { return secret_; }

 private:
  std::optional<std::string> text_;
  bool secret_ = false;
};

}  // namespace quorvel_app::account::testing
