/*
 * Maps account pages and tones to their string names and back through two tables indexed by the
 * enum's numeric value. A string matching no entry gives nullopt, while the enum-to-string
 * direction indexes directly and relies on a valid enumerator.
 */
#include "quorvel_app/account/account_page.hpp"

#include <array>

namespace quorvel_app::account {

namespace {
// Keep this in the order of the AccountPage enumerators: both directions cast between index and
// enum, so "devices" is value 4.
constexpr std::array<std::string_view, 8> pageNames = {"login",   "setup",   "unlock",  "overview",
                                                       "devices", "history", "restore", "security"};
constexpr std::array<std::string_view, 4> toneNames = {"info", "success", "warning", "danger"};
}  // namespace

std::optional<AccountPage> accountPageFromRaw(std::string_view raw) {
  for (std::size_t i = 0; i < pageNames.size(); ++i)
    if (pageNames[i] == raw) return static_cast<AccountPage>(i);
  return std::nullopt;
}

std::string_view rawValue(AccountPage page) { return pageNames[static_cast<std::size_t>(page)]; }

bool isSubPage(AccountPage page) {
  return page == AccountPage::devices || page == AccountPage::history || page == AccountPage::restore ||
         page == AccountPage::security;
}

std::optional<Tone> toneFromRaw(std::string_view raw) {
  for (std::size_t i = 0; i < toneNames.size(); ++i)
    if (toneNames[i] == raw) return static_cast<Tone>(i);
  return std::nullopt;
}

std::string_view rawValue(Tone tone) { return toneNames[static_cast<std::size_t>(tone)]; }

}  // namespace quorvel_app::account
