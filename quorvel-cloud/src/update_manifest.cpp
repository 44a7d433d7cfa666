/*
 * Checks that an update manifest carries a valid Ed25519 signature before reading its contents,
 * then compares its fields with what the caller expects. verify_and_parse_feed goes from size
 * through signature form, key and signature to JSON and fields, and returns the text of the first
 * step that fails. The address check and the hex key decoder it sits beside can also be called on
 * their own.
 */
#include "quorvel_cloud/update_manifest.hpp"

#include <sodium.h>

#include "manifest_json.hpp"
#include "quorvel_cloud/base64.hpp"
#include "quorvel_cloud/texts.hpp"
#include "sodium_init.hpp"
#include "unicode_text.hpp"

namespace quorvel_cloud::update {

namespace {
constexpr std::string_view https_scheme = "https://";
constexpr std::size_t signature_size = crypto_sign_BYTES;

// Covers the C0 range, DEL and the C1 range, so it needs decoded scalars rather than bytes.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

std::unexpected<std::string> failure(std::string_view text) { return std::unexpected(std::string(text)); }

// Ed25519 as libsodium verifies it: cofactorless, S below the group order, small-order R and keys refused.
// OpenSSL's verifier is not used because it accepts small-order forgeries.
bool signature_verifies(std::span<const std::uint8_t> signature, std::string_view manifest,
                        const PublicKey& public_key) {
  // The signature covers the domain prefix followed by the manifest bytes, so one made with the
  // same key over the manifest alone does not verify. The signature goes to libsodium as a bare
  // pointer, so its length must be checked beforehand.
  std::string message;
  message.reserve(signature_domain.size() + manifest.size());
  message += signature_domain;
  message += manifest;
  return crypto_sign_verify_detached(signature.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), public_key.data()) == 0;
}

std::expected<void, std::string> check_fields(const UpdateFeed& feed, std::string_view expected_channel,
                                              std::string_view expected_key_id) {
  if (feed.schema != 1) {
    return std::unexpected(texts::fill_text(texts::manifest_schema_unsupported, {std::to_string(feed.schema)}));
  }
  if (feed.product != "Quorvel")
    return std::unexpected(texts::fill_text(texts::manifest_product_mismatch, {feed.product}));
  if (feed.channel != expected_channel) {
    return std::unexpected(texts::fill_text(texts::manifest_channel_mismatch, {expected_channel, feed.channel}));
  }
  if (feed.key_id != expected_key_id) {
    return std::unexpected(texts::fill_text(texts::manifest_key_id_mismatch, {expected_key_id, feed.key_id}));
  }
  if (!is_safe_https_url(feed.download_page)) return failure(texts::manifest_download_page_not_https);
  if (feed.mirrors.empty()) return failure(texts::manifest_no_mirrors);
  for (const auto& mirror : feed.mirrors) {
    // An id of nothing but white space counts as empty, and either fault gives the same message.
    if (detail::trim_white_space(mirror.id).empty() || !is_safe_https_url(mirror.base_url)) {
      return failure(texts::manifest_mirror_not_https);
    }
  }
  for (const auto& [key, entry] : feed.platforms) {  // ascending byte order of the keys
    if (detail::trim_white_space(entry.version).empty()) {
      return std::unexpected(texts::fill_text(texts::manifest_platform_no_version, {key}));
    }
    // Release notes are optional: an empty address passes, a present one must meet the https rule.
    if (!entry.notes_url.empty() && !is_safe_https_url(entry.notes_url)) {
      return std::unexpected(texts::fill_text(texts::manifest_platform_notes_not_https, {key}));
    }
  }
  return {};
}
}  // namespace

bool is_safe_https_url(std::string_view link) {
  // Requires at least one character after the scheme, which also keeps the index on the next line
  // in range.
  if (link.size() <= https_scheme.size() || !link.starts_with(https_scheme)) return false;
  if (link[https_scheme.size()] == '/') return false;
  for (std::size_t pos = 0; pos < link.size();) {
    const auto c = detail::next_scalar(link, pos);
    if (!c || detail::is_white_space(*c) || is_control(*c)) return false;
  }
  return true;
}

// A point of the curve, small order allowed: a small-order key is refused by the strict verification itself,
// with the verification's message. Point addition decodes and checks each operand but not its order.
bool on_curve(const PublicKey& key) {
  // The sum is thrown away; the call is made for its return value, which is 0 when the operands
  // decode to points on the curve.
  std::array<unsigned char, crypto_core_ed25519_BYTES> sum{};
  return crypto_core_ed25519_add(sum.data(), key.data(), key.data()) == 0;
}

std::expected<UpdateFeed, std::string> verify_and_parse_feed(std::string_view manifest, std::string_view signature_text,
                                                             std::string_view expected_channel,
                                                             std::string_view expected_key_id,
                                                             const PublicKey& public_key) {
  // Has to come before the libsodium calls further down.
  detail::ensure_sodium();
  if (manifest.empty() || manifest.size() > max_manifest_bytes) return failure(texts::manifest_size_invalid);
  // The decoder refuses surrounding white space, so a line break at the end of the signature text
  // has to be trimmed first.
  const auto signature = decode_base64(detail::trim_white_space(signature_text));
  if (!signature) return failure(texts::signature_undecodable);
  // The verifier reads a fixed number of bytes from the pointer it gets, so a shorter signature
  // would be read past its end.
  if (signature->size() != signature_size) return failure(texts::signature_length_invalid);
  if (!on_curve(public_key)) return failure(texts::public_key_invalid);
  if (!signature_verifies(*signature, manifest, public_key)) return failure(texts::signature_mismatch);

  // Parsing starts after the signature has matched, so the JSON reader sees just bytes that the
  // key holder signed.
  auto feed = manifest_json::parse_feed(manifest);
  if (!feed) return failure(texts::manifest_json_invalid);
  if (auto checked = check_fields(*feed, expected_channel, expected_key_id); !checked) {
    return std::unexpected(checked.error());
  }
  return std::move(*feed);
}

std::expected<PublicKey, std::string> decode_public_key_hex(std::string_view text) {
  const std::string_view digits = detail::trim_white_space(text);
  // Two digits for each key byte; this exact length keeps both indices in the loop below in range.
  if (digits.size() != 2 * std::tuple_size_v<PublicKey>) return failure(texts::public_key_length_invalid);
  const auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  PublicKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    const int high = nibble(digits[2 * i]);
    const int low = nibble(digits[2 * i + 1]);
    if (high < 0 || low < 0) return failure(texts::public_key_bad_hex);
    // The first digit is the high half: "a7" becomes 10 << 4 | 7 = 167.
    key[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return key;
}

}  // namespace quorvel_cloud::update
