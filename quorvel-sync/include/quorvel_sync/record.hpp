#pragma once
// The cloud record body of a synced command: one JSON object of version 1, shared by every device of the
// account. A device writes only the fields it knows and keeps every other key already stored, so fields of
// other platforms and of newer versions survive a round trip through this one.

#include <cstdint>
#include <expected>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "quorvel_core/command.hpp"
#include "quorvel_core/search_index.hpp"

namespace quorvel_sync::record {

namespace texts {
inline constexpr std::string_view malformed = "这条云端记录格式不正确，已跳过";
inline constexpr std::string_view newer_format = "这条云端记录来自更新版本的 Quorvel，请先更新客户端";
}  // namespace texts

using Usage = quorvel_core::CommandUsage;

// Platform key to value; only "mac" is consulted. A value replaces the body's `mac`, no value removes it, and
// no entry leaves it as stored.
using PlatformFields = std::map<std::string, std::optional<nlohmann::json>>;

// A cloud record in plain text as exchanged with the helper.
struct PlainRecord {
  std::string record_id;
  std::optional<std::string> body;  // absent for a deleted record
  std::int64_t rev = 0;
  bool deleted = false;
  friend bool operator==(const PlainRecord&, const PlainRecord&) = default;
};

struct DecodedRecord {
  std::optional<Usage> usage;
  quorvel_core::Command command;  // id 0 and revision 0
  std::int64_t updated_at_ms = 0;
  std::map<std::string, nlohmann::json> extra;  // unrecognised top-level keys, `mac` among them
};

// The body text: compact, keys in ascending byte order at every level. Never fails: an unreadable stored body
// counts as none.
std::string command_to_body(const quorvel_core::Command& command, const std::optional<Usage>& usage,
                            std::int64_t updated_at_ms, const std::optional<std::string>& base_body,
                            const PlatformFields& platform_fields);

// The command a body carries, or one of the two texts above.
std::expected<DecodedRecord, std::string> body_to_command(std::string_view body);

enum class TargetClass { portable, unknown, windows, mac };

// How portable a command target is between the platforms of an account.
TargetClass classify_target(std::string_view target);

}  // namespace quorvel_sync::record
