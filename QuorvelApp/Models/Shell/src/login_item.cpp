/*
 * Maps login item states to their raw text and back by scanning one table. A text not in it gives
 * nothing, and a state not in it gives an empty view; matching is exact, so "Enabled" is not
 * found.
 */
#include "quorvel_app/shell/login_item.hpp"

#include <array>
#include <utility>

namespace quorvel_app {
namespace {

constexpr std::array<std::pair<LoginItemStatus, std::string_view>, 4> kStatuses{{
    {LoginItemStatus::enabled, "enabled"},
    {LoginItemStatus::notRegistered, "notRegistered"},
    {LoginItemStatus::requiresApproval, "requiresApproval"},
    {LoginItemStatus::notFound, "notFound"},
}};

}  // namespace

std::optional<LoginItemStatus> loginItemStatusFromRaw(std::string_view raw) {
  for (const auto& [status, text] : kStatuses) {
    if (text == raw) return status;
  }
  return std::nullopt;
}

std::string_view rawValue(LoginItemStatus status) {
  for (const auto& [candidate, text] : kStatuses) {
    if (candidate == status) return text;
  }
  return {};
}

}  // namespace quorvel_app
