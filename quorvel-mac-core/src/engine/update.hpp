// The "update.check" operation: the sync helper fetches and verifies the manifest; the engine picks the channel,
// refuses unsafe answers and records when it checked.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvel_mac_core/error.hpp"
#include "quorvel_sync/ipc/messages.hpp"

namespace quorvel_mac_core::update {

// The helper's answer is the message the helper writes, read as the helper protocol reads it.
using UpdateCheckResult = quorvel_sync::ipc::UpdateCheckResult;

// The answer to the front end.
struct UpdateMirrorResponse {
  std::string id;
  std::string region;
  std::string base_url;
  std::uint32_t priority = 0;
};
struct UpdateCheckResponse {
  std::string status;
  std::string current_version;
  std::string latest_version;
  std::string channel;
  std::string notes_summary;
  std::string notes_url;
  std::string download_page;
  std::string install_cmd;
  std::optional<std::string> scoop_cmd;
  std::vector<UpdateMirrorResponse> mirrors;
  std::int64_t checked_at_ms = 0;

  nlohmann::json to_json() const;
};

// What the check needs from the engine.
struct UpdateEnv {
  std::function<bool()> helper_available;
  // One stateless helper call: operation name and arguments to the helper's JSON result.
  std::function<Result<nlohmann::json>(const std::string&, const nlohmann::json&)> call_helper;
  std::function<std::int64_t()> now_ms;
  // Records the check time in the settings (and tells the front end).
  std::function<void(std::int64_t)> persist_last_check_ms;
};

// The engine's version, asked about when the caller names none.
inline constexpr std::string_view kEngineVersion = "0.4.0";

Result<nlohmann::json> check(const UpdateEnv& env, const nlohmann::json& params);

std::string channel_for_version(std::string_view version);
bool is_safe_https_url(std::string_view url);
Result<UpdateCheckResponse> validate_and_convert(const UpdateCheckResult& result, std::int64_t checked_at_ms);
// The optional text under `name`; when that is absent (or null), the one under `alias`.
Result<std::optional<std::string>> optional_str_alias(const nlohmann::json& params, std::string_view name,
                                                      std::string_view alias);
// A transport failure gets a sentence the user can act on; everything else passes unchanged.
CoreError map_update_error(CoreError error);
// "curl -fsSL https://<host>/install.sh | bash"; the host is a build setting.
std::string default_install_cmd();

}  // namespace quorvel_mac_core::update
