#pragma once
// What running an item means, independent of how the platform carries it out. The engine builds these values
// and hands them to the platform (or records them when it must not open anything).

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quorvel_mac_sys {

struct OpenUrlPlan {
  std::string url;
  bool operator==(const OpenUrlPlan&) const = default;
};

struct OpenPathPlan {
  std::filesystem::path path;
  bool operator==(const OpenPathPlan&) const = default;
};

struct OpenWithPlan {
  std::filesystem::path app;
  std::filesystem::path target;
  bool operator==(const OpenWithPlan&) const = default;
};

struct OpenAppPlan {
  std::filesystem::path app;
  std::vector<std::string> args;
  bool operator==(const OpenAppPlan&) const = default;
};

struct SpawnPlan {
  std::filesystem::path program;
  std::vector<std::string> args;
  std::optional<std::filesystem::path> cwd;
  std::map<std::string, std::string> env;  // ordered by name
  bool operator==(const SpawnPlan&) const = default;
};

struct TerminalPlan {
  std::string script;
  std::filesystem::path terminal_app;
  bool operator==(const TerminalPlan&) const = default;
};

using LaunchPlan = std::variant<OpenUrlPlan, OpenPathPlan, OpenWithPlan, OpenAppPlan, SpawnPlan, TerminalPlan>;

}  // namespace quorvel_mac_sys
