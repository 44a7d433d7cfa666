/*
 * Runs an update check through the helper and turns its answer into the reply for the front end.
 * check() settles version, channel and base URL from the parameters, calls the helper, then passes
 * the parsed answer through validate_and_convert. The check time is recorded only after that
 * succeeds, so a failed check leaves the earlier time in place.
 */
#include "engine/update.hpp"

#include <quorvel_core/normalize.hpp>
#include <quorvel_core/utf8.hpp>

#include "engine/update_texts.hpp"
#include "operations/api_texts.hpp"
#include "quorvel_mac_core/api_params.hpp"

#ifndef QUORVEL_DOWNLOAD_HOST
#define QUORVEL_DOWNLOAD_HOST "get.quorvel.app"
#endif

namespace quorvel_mac_core::update {
namespace {

using json = nlohmann::json;

CoreError invalid_update(std::string_view message) { return CoreError::cloud("update_invalid", std::string(message)); }

}  // namespace

// The host is joined by literal concatenation, so the macro has to expand to a string literal.
std::string default_install_cmd() { return "curl -fsSL https://" QUORVEL_DOWNLOAD_HOST "/install.sh | bash"; }

json UpdateCheckResponse::to_json() const {
  json out = json::object();
  out["status"] = status;
  out["current_version"] = current_version;
  out["latest_version"] = latest_version;
  out["channel"] = channel;
  out["notes_summary"] = notes_summary;
  out["notes_url"] = notes_url;
  out["download_page"] = download_page;
  out["install_cmd"] = install_cmd;
  if (scoop_cmd) out["scoop_cmd"] = *scoop_cmd;
  json list = json::array();
  for (const auto& m : mirrors) {
    list.push_back(json{{"id", m.id}, {"region", m.region}, {"base_url", m.base_url}, {"priority", m.priority}});
  }
  out["mirrors"] = std::move(list);
  out["checked_at_ms"] = checked_at_ms;
  return out;
}

// Looks at the text between the first dash and the next dot. "0.5.0-beta.2" gives the tag "beta"
// and the beta channel; "0.5.0" has no dash and is stable, and so is "0.5.0-beta2", because the
// tag must match exactly.
std::string channel_for_version(std::string_view version) {
  std::string_view v = quorvel_core::trim_white_space(version);
  auto dash = v.find('-');
  if (dash == std::string_view::npos) return "stable";
  std::string_view tag = v.substr(dash + 1);
  tag = tag.substr(0, tag.find('.'));
  return tag == "alpha" || tag == "beta" || tag == "rc" ? "beta" : "stable";
}

// Accepts only a lower-case https scheme followed by a non-empty authority, with no white space or
// control characters anywhere in the URL.
bool is_safe_https_url(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (!url.starts_with(kScheme)) return false;
  std::string_view rest = url.substr(kScheme.size());
  if (rest.empty() || rest.front() == '/') return false;
  bool clean = true;
  quorvel_core::utf8::for_each(url, [&](char32_t c, std::size_t, std::size_t) {
    if (quorvel_core::is_white_space(c) || quorvel_core::is_control(c)) clean = false;
  });
  if (!clean) return false;
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // Text before an '@' in the authority is user information, not the host, so "a@b" would really
  // lead to b. An '@' later in the path is allowed.
  return !authority.empty() && authority.find('@') == std::string_view::npos;
}

// Refuses the whole answer at the first bad field, so one unacceptable mirror URL is enough to
// fail the check. Nothing is copied until the tests have passed.
Result<UpdateCheckResponse> validate_and_convert(const UpdateCheckResult& r, std::int64_t checked_at_ms) {
  if (r.status != "available" && r.status != "up_to_date") return std::unexpected(invalid_update(texts::kBadStatus));
  if (!is_safe_https_url(r.download_page)) return std::unexpected(invalid_update(texts::kBadDownload));
  // Release notes are optional: an empty URL passes, while the download page must be present.
  if (!r.notes_url.empty() && !is_safe_https_url(r.notes_url)) {
    return std::unexpected(invalid_update(texts::kBadNotes));
  }
  for (const auto& m : r.mirrors) {
    if (!is_safe_https_url(m.base_url)) return std::unexpected(invalid_update(texts::kBadMirror));
  }
  UpdateCheckResponse out;
  out.status = r.status;
  out.current_version = r.current_version;
  out.latest_version = r.latest_version;
  out.channel = r.channel;
  out.notes_summary = r.notes_summary;
  out.notes_url = r.notes_url;
  out.download_page = r.download_page;
  // A blank command counts as none and is replaced by the default; any other is passed on
  // untrimmed.
  out.install_cmd = quorvel_core::trim_white_space(r.install_cmd).empty() ? default_install_cmd() : r.install_cmd;
  out.scoop_cmd = r.scoop_cmd;
  for (const auto& m : r.mirrors) out.mirrors.push_back({m.id, m.region, m.base_url, m.priority});
  out.checked_at_ms = checked_at_ms;
  return out;
}

Result<std::optional<std::string>> optional_str_alias(const json& params, std::string_view name,
                                                      std::string_view alias) {
  auto first = api::optional<std::string>(params, name);
  // Returns on an error as well as on a value, so a malformed `name` is reported instead of being
  // hidden by a good `alias`. An empty string counts as present.
  if (!first || *first) return first;
  return api::optional<std::string>(params, alias);
}

CoreError map_update_error(CoreError error) {
  if (error.cloud_code && *error.cloud_code == "network") error.message = std::string(texts::kNetwork);
  return error;
}

Result<json> check(const UpdateEnv& env, const json& params) {
  if (!env.helper_available()) return fail(ErrorCode::unsupported, std::string(api::texts::kNoCloud));

  auto current = optional_str_alias(params, "current_version", "currentVersion");
  if (!current) return std::unexpected(current.error());
  std::string version(current->has_value() ? quorvel_core::trim_white_space(**current) : std::string_view());
  // Absent and blank versions are treated alike, and this must happen before the channel is
  // derived from the version.
  if (version.empty()) version = kEngineVersion;

  auto channel_param = api::optional<std::string>(params, "channel");
  if (!channel_param) return std::unexpected(channel_param.error());
  std::string channel(channel_param->has_value() ? quorvel_core::trim_white_space(**channel_param)
                                                 : std::string_view());
  // A channel named by the caller wins over the derived one: version "0.5.0" with channel "beta"
  // asks for beta.
  if (channel.empty()) channel = channel_for_version(version);
  if (channel != "stable" && channel != "beta")
    return fail(ErrorCode::invalid_argument, std::string(texts::kBadChannel));

  auto base = optional_str_alias(params, "base_url", "baseUrl");
  if (!base) return std::unexpected(base.error());
  std::string base_url(base->has_value() ? quorvel_core::trim_white_space(**base) : std::string_view());

  json args = json::object();
  args["currentVersion"] = version;
  args["channel"] = channel;
  if (!base_url.empty()) args["baseUrl"] = base_url;

  auto answer = env.call_helper("update.check", args);
  if (!answer) return std::unexpected(map_update_error(std::move(answer.error())));
  auto result = UpdateCheckResult::read(*answer);
  if (!result) return std::unexpected(CoreError::cloud("protocol", std::string(texts::kBadResponse)));
  // Read once, so the time in the reply and the recorded time are the same.
  std::int64_t checked_at = env.now_ms();
  auto response = validate_and_convert(*result, checked_at);
  if (!response) return std::unexpected(response.error());
  env.persist_last_check_ms(checked_at);
  try {
    return response->to_json();
  } catch (const std::exception&) {
    return fail(ErrorCode::internal, std::string(texts::kEncodeFailed));
  }
}

}  // namespace quorvel_mac_core::update
