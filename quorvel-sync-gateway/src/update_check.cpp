// "update.check": the channel's signed manifest and its detached signature from the update source, verified
// against the built-in release key, then this platform's entry compared with the running version. Needs no
// session and never talks to the cloud sync service.

#include "op_support.hpp"
#include "operations.hpp"
#include "quorvel_cloud/release.hpp"
#include "quorvel_cloud/texts.hpp"
#include "quorvel_core/normalize.hpp"
#include "quorvel_core/utf8.hpp"
#include "quorvel_sync/ipc/messages.hpp"
#include "quorvel_sync_gateway/texts.hpp"

namespace quorvel_sync_gateway::operations {

namespace ipc = quorvel_sync::ipc;
namespace update = quorvel_cloud::update;
using quorvel_cloud::HttpRequest;
using quorvel_cloud::HttpResponse;
using quorvel_cloud::ServerUrl;
using quorvel_cloud::texts::fill_text;

namespace {

// Both limits are inclusive: download() refuses a body only when it is larger, so a manifest of
// exactly 1048576 bytes passes.
inline constexpr std::size_t max_manifest_bytes = 1048576;
inline constexpr std::size_t max_signature_bytes = 4096;

ErrorBody failure(std::string_view code, std::string_view message) {
  return ErrorBody::make(std::string(code), std::string(message));
}

// Translates the gateway's platform name into the key used in the feed's platform table. Any other
// name gives nullopt, which update_check() reports as an unsupported platform.
std::optional<std::string_view> platform_key(std::string_view platform_name) {
  if (platform_name == "macos") return "macos_universal";
  if (platform_name == "windows") return "windows_x64";
  return std::nullopt;
}

// One download. Besides 200 only 404 has a meaning of its own; redirects are not followed.
struct Download {
  // The fields that hold text are views, so what they point to must last until download() returns.
  std::string_view accept;
  std::size_t limit;
  std::string_view not_published;
  // A template: download() fills in the status number, for example 503.
  std::string_view http_error;
  std::string_view too_large;
};

// Turns each outcome into an error code of its own: "network" when no answer came,
// "update_invalid" for an oversized body, "not_found" for 404 and "update_http_error" for other
// statuses, so a 302 ends up there too.
OpResult<std::string> download(quorvel_cloud::Http& http, std::string path, const Download& what) {
  auto response = http.send(HttpRequest{"GET", std::move(path), {{"Accept", std::string(what.accept)}}, std::nullopt});
  if (!response) return std::unexpected(failure("network", response.error()));
  if (response->status == 200) {
    if (response->body.size() > what.limit) return std::unexpected(failure("update_invalid", what.too_large));
    // The body is a member of response and not a local variable, so without the move it would be
    // copied.
    return std::move(response->body);
  }
  if (response->status == 404) return std::unexpected(failure("not_found", what.not_published));
  return std::unexpected(failure("update_http_error", fill_text(what.http_error, {std::to_string(response->status)})));
}

}  // namespace

// Cheap checks of the arguments come before any download, and nothing in the manifest is used
// before its signature has been verified. Keep that order when adding steps.
Result update_check(State& state, const Args& args) {
  auto decoded = decode_args<ipc::UpdateCheckArgs>(args);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  const std::string& channel = decoded->channel;
  // Just these two names get past, so the channel can go into the request paths below without
  // escaping.
  if (channel != "stable" && channel != "beta") return std::unexpected(local(texts::unsupported_channel));
  // Parsed before the downloads, so an unreadable running version fails without network traffic.
  // The sequence is used at the end.
  auto running = quorvel_cloud::release::release_policy(decoded->current_version);
  if (!running) return std::unexpected(local(running.error()));

  // A missing address and a blank one both select the default source: "  " trims to an empty view.
  // The view may point into decoded, which must stay alive until base has been parsed.
  std::string_view base = decoded->base_url ? quorvel_core::trim_white_space(*decoded->base_url) : std::string_view{};
  if (base.empty()) base = quorvel_cloud::default_update_source;
  auto source = ServerUrl::parse(base);
  if (!source) return std::unexpected(local(texts::update_source_invalid));
  // A separate connection for the update source. state.client() is not used, so the session token
  // is not set on it.
  auto http = state.platform().http_factory(*source);
  if (!http) return std::unexpected(failure("network", http.error()));

  auto manifest = download(**http, "/manifest/" + channel + ".json",
                           {"application/json", max_manifest_bytes, texts::manifest_not_published,
                            texts::manifest_http_error, texts::manifest_too_large});
  if (!manifest) return std::unexpected(std::move(manifest.error()));
  auto signature = download(**http, "/manifest/" + channel + ".json.sig",
                            {"text/plain", max_signature_bytes, texts::signature_not_published,
                             texts::signature_http_error, texts::signature_too_large});
  if (!signature) return std::unexpected(std::move(signature.error()));
  if (!quorvel_core::utf8::is_valid(*signature))
    return std::unexpected(failure("update_invalid", texts::signature_not_text));

  // Without a usable built-in key the check fails; verification is never skipped.
  const auto& public_key = state.release_public_key();
  if (!public_key) return std::unexpected(failure("update_invalid", quorvel_cloud::texts::public_key_invalid));
  // The manifest goes in exactly as downloaded, since the signature is checked against those
  // bytes. From here on the code reads feed and no longer the raw text.
  auto feed = update::verify_and_parse_feed(*manifest, *signature, channel, state.update_key_id(), *public_key);
  if (!feed) return std::unexpected(failure("update_invalid", feed.error()));

  const auto key = platform_key(state.platform().platform_name);
  if (!key) return std::unexpected(local(texts::platform_unsupported));
  const auto entry = feed->platforms.find(std::string(*key));
  // The feed is valid but has nothing for this platform, hence "not_found" and not
  // "update_invalid".
  if (entry == feed->platforms.end()) return std::unexpected(failure("not_found", texts::platform_not_published));
  auto offered = quorvel_cloud::release::release_policy(entry->second.version);
  if (!offered) return std::unexpected(failure("update_invalid", offered.error()));

  ipc::UpdateCheckResult result;
  // Sequence numbers decide, not the version strings. With 5 running, an offered 6 is "available",
  // while 5 or 4 is "up_to_date"; latest_version is filled in either way.
  result.status = offered->sequence > running->sequence ? "available" : "up_to_date";
  result.current_version = decoded->current_version;
  result.latest_version = entry->second.version;
  result.channel = feed->channel;
  result.notes_summary = entry->second.notes_summary;
  result.notes_url = entry->second.notes_url;
  result.download_page = feed->download_page;
  result.install_cmd = entry->second.install_cmd;
  result.scoop_cmd = entry->second.scoop_cmd;
  // Mirrors keep the order of the feed. The priority is passed on to the caller and does not sort
  // them here.
  for (const update::UpdateMirror& mirror : feed->mirrors) {
    result.mirrors.push_back(ipc::UpdateMirrorInfo{mirror.id, mirror.region, mirror.base_url, mirror.priority});
  }
  return result.write();
}

}  // namespace quorvel_sync_gateway::operations
