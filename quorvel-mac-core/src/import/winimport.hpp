// Commands imported from Windows launcher lists often name Windows programs (an .exe under a drive letter,
// "control", a .lnk shortcut) that cannot run here. Such targets are rewritten to an installed application that
// plainly corresponds, with a binding to it, or the review candidate is blocked with an explanation.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <quorvel_core/command.hpp>
#include <quorvel_runtime/review_session.hpp>

#include "quorvel_mac_core/binding.hpp"
#include "quorvel_mac_core/catalog.hpp"

namespace quorvel_mac_core::winimport {

bool is_windows_target(const quorvel_core::Command& command);
// A %NAME% pair whose name is letters, digits, "_", "(" and ")".
bool has_env_reference(std::string_view text);
// The first word of the trimmed text; a leading double quote runs to the next one.
std::string_view program_token(std::string_view text);

struct NotWindows {};
struct MacMatch {
  std::string key;   // the application's item key
  std::string note;  // "已改为 Mac 上的“…”"
};
struct NoMacMatch {
  std::string message;
};
using PlatformCheck = std::variant<NotWindows, MacMatch, NoMacMatch>;

// The applications one pass over a list is matched against: a copy taken from the catalogue (so the pass holds
// no lock), with every title, file stem and name normalised once rather than once per row.
class AppMatcher {
 public:
  explicit AppMatcher(std::vector<catalog::AppEntry> apps);
  // The first application, in catalogue order, with a title, file stem or name equal to the normalised `name`.
  const catalog::AppEntry* find(const std::string& normalised_name) const;
  const catalog::AppEntry* get(const std::string& key) const;

 private:
  std::vector<catalog::AppEntry> apps_;
  std::unordered_map<std::string, std::size_t> first_by_name_;
  std::unordered_map<std::string, std::size_t> by_key_;
};

PlatformCheck check_platform(const quorvel_core::Command& command, const AppMatcher& apps);

std::pair<quorvel_runtime::review::ReviewCandidate, std::optional<command_type::Binding>> adjust_candidate(
    quorvel_runtime::review::ReviewCandidate candidate, const AppMatcher& apps);

}  // namespace quorvel_mac_core::winimport
