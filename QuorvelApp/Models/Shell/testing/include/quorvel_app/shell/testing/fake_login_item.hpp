#pragma once
// A login item that keeps its state in memory and can be told to fail.

#include <optional>
#include <string>

#include "quorvel_app/shell/login_item.hpp"

namespace quorvel_app::testing {

class FakeLoginItem : public LoginItem {
 public:
  LoginItemStatus status() const override { return current; }
  std::expected<void, std::string> setEnabled(bool enabled) override {
    ++setCalls;
    if (failure) return std::unexpected(*failure);
    current = enabled ? LoginItemStatus::enabled : LoginItemStatus::notRegistered;
    return {};
  }

  LoginItemStatus current = LoginItemStatus::notRegistered;
  std::optional<std::string> failure;  // the platform's error text, when set
  int setCalls = 0;
};

}  // namespace quorvel_app::testing
