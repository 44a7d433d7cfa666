#pragma once
// Whether a downloaded update manifest may be believed: signed by the release key built into the helper (Ed25519,
// verified strictly), naming this product, the requested channel and the expected key id, with plain HTTPS links
// only. No byte of the manifest is parsed before its signature verifies.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_cloud::update {

using PublicKey = std::array<std::uint8_t, 32>;

// The key id every manifest must name.
inline constexpr std::string_view update_key_id = "qv-release-2026-1";
// Prefixed to the manifest bytes before signing, so that no other signature of the release key can pass.
inline constexpr std::string_view signature_domain = "quorvel-update-manifest-v1\n";
inline constexpr std::size_t max_manifest_bytes = 1048576;

struct UpdateArtifact {
  std::string kind;
  std::string name;
  std::string path;
  std::uint64_t bytes = 0;
  std::string sha256;
};

struct UpdatePlatformEntry {
  std::string version;
  std::uint32_t release_sequence = 0;
  std::uint32_t min_data_schema = 0;
  std::string notes_summary;
  std::string notes_url;
  std::string install_cmd;
  std::optional<std::string> scoop_cmd;
  std::vector<UpdateArtifact> artifacts;
};

struct UpdateMirror {
  std::string id;
  std::string region;
  std::string base_url;
  std::uint32_t priority = 0;
};

struct UpdateFeed {
  std::uint32_t schema = 0;
  std::string product;
  std::string channel;
  std::string key_id;
  std::string generated_utc;
  std::string download_page;
  std::vector<UpdateMirror> mirrors;
  std::map<std::string, UpdatePlatformEntry> platforms;  // keys in ascending byte order
};

std::expected<UpdateFeed, std::string> verify_and_parse_feed(std::string_view manifest, std::string_view signature_text,
                                                             std::string_view expected_channel,
                                                             std::string_view expected_key_id,
                                                             const PublicKey& public_key);

// "https://" in lower case, something after it that does not begin with "/", no white space or control character.
bool is_safe_https_url(std::string_view link);

// The release public key set at configure time (QUORVEL_RELEASE_PUBLIC_KEY).
std::expected<PublicKey, std::string> release_public_key();

// White space around the text ignored; exactly 64 hex digits of either case.
std::expected<PublicKey, std::string> decode_public_key_hex(std::string_view text);

}  // namespace quorvel_cloud::update
