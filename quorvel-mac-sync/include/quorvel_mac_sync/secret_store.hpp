#pragma once
// The per-user secret store that holds the one key protecting the helper's key files at rest. The files live in
// the data directory, which may be copied or backed up; the key lives apart from them, so a copy of the files
// alone reveals neither the session token nor the master key.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "quorvel_cloud/crypto.hpp"

namespace quorvel_mac_sync {

// The key that seals the key files; zeroed when released.
using ProtectionKey = quorvel_cloud::crypto::SecretKey;

class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // The stored protection key; none when it was never stored (or what is stored cannot be a key). The error is
  // an English description for diagnostics: the store could not be asked.
  virtual std::expected<std::optional<ProtectionKey>, std::string> load() = 0;

  // Stores the key, replacing any earlier one.
  virtual std::expected<void, std::string> store(const ProtectionKey& key) = 0;
};

// The key kept in a file of its own (mode 0600, folder 0700), for a desktop without a Secret Service.
class KeyFileSecretStore final : public SecretStore {
 public:
  explicit KeyFileSecretStore(std::filesystem::path file) : file_(std::move(file)) {}

  std::expected<std::optional<ProtectionKey>, std::string> load() override;
  std::expected<void, std::string> store(const ProtectionKey& key) override;

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
};

// The Secret Service of the desktop session over D-Bus, or none when no such service answers.
std::unique_ptr<SecretStore> connect_secret_service();

// Where the key file lives when there is no Secret Service: under the user's XDG data folder ($XDG_DATA_HOME
// when that is an absolute path, else ~/.local/share), never in the engine's data directory.
std::filesystem::path default_key_file(const std::filesystem::path& home, const char* xdg_data_home);

using ServiceConnector = std::function<std::unique_ptr<SecretStore>()>;

// Where the choice of store is recorded: "sync-protection.store" beside the key file.
std::filesystem::path store_record_file(const std::filesystem::path& key_file);

// The store that holds the protection key. Before any key was had: the Secret Service when one answers, else a
// KeyFileSecretStore over `key_file`, and the first key loaded or stored there records that choice. After: the
// recorded store only; when it does not answer, a store whose every call fails (so no new key is ever made in
// the other one).
std::unique_ptr<SecretStore> open_recorded_store(const std::filesystem::path& key_file,
                                                 const ServiceConnector& connect = connect_secret_service);

}  // namespace quorvel_mac_sync
