#pragma once
// What the helper program hands to the platform-neutral gateway: its platform name, how to make an HTTPS
// transport for an address, and how to open the key store. Everything the gateway touches outside its own memory
// comes through here, so tests run it against fakes.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quorvel_cloud/crypto.hpp"
#include "quorvel_cloud/http.hpp"
#include "quorvel_cloud/server_url.hpp"
#include "quorvel_cloud/update_manifest.hpp"
#include "quorvel_sync_gateway/key_store.hpp"

namespace quorvel_sync_gateway {

using HttpFactory =
    std::function<std::expected<std::unique_ptr<quorvel_cloud::Http>, std::string>(const quorvel_cloud::ServerUrl&)>;

// Opens the key store of `data_dir` (its files live in `data_dir / "sync"`) for this installation. Called once,
// only when the helper was started with an install id; it touches no file.
using KeyStoreFactory =
    std::function<std::unique_ptr<KeyStore>(const std::filesystem::path& data_dir, std::string_view install_id)>;

using KdfParamsSource = std::function<std::expected<quorvel_cloud::crypto::KdfParams, std::string>()>;
// Fills the buffer with secure random bytes, or gives the failure's text.
using RandomSource = std::function<std::expected<void, std::string>(std::span<std::uint8_t>)>;

struct GatewayPlatform {
  std::string platform_name;  // "macos" in the macOS helper
  HttpFactory http_factory;
  KeyStoreFactory key_store_factory;
  // Fresh Argon2id parameters for "keys.init" and "keys.change_password"; KdfParams::generate when empty.
  KdfParamsSource kdf_params;
  // Randomness for new master and recovery keys; quorvel_cloud::crypto::fill_random when empty.
  RandomSource random_bytes;
  // The key update manifests must be signed with; the built-in release key when empty.
  std::optional<quorvel_cloud::update::PublicKey> release_public_key;
};

}  // namespace quorvel_sync_gateway
