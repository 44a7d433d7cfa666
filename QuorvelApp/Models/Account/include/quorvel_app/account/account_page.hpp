#pragma once
// The pages of the account window, the notice bar's content and a pending confirmation.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel_app::account {

// The engine names only the first four; the others are sub-pages of the overview.
enum class AccountPage { login, setup, unlock, overview, devices, history, restore, security };

std::optional<AccountPage> accountPageFromRaw(std::string_view raw);
std::string_view rawValue(AccountPage page);
bool isSubPage(AccountPage page);

enum class Tone { info, success, warning, danger };
std::optional<Tone> toneFromRaw(std::string_view raw);
std::string_view rawValue(Tone tone);

struct AccountNotice {
  Tone tone = Tone::danger;
  std::string title;
  std::string message;
  friend bool operator==(const AccountNotice&, const AccountNotice&) = default;
};

// No equality: it holds the callback.
struct AccountConfirm {
  std::string title;
  std::string message;
  std::string primary;
  bool danger = false;
  std::function<void()> action;
};

}  // namespace quorvel_app::account
