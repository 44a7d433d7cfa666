#pragma once
// The helper's session and master key between runs, as two protected files in `<data dir>/sync`:
//   session.bin     the session as compact JSON, keys accountId, deviceId, email, hasKeyEnvelope, token
//   master-key.bin  the 32 key bytes followed by the id of the account the key belongs to
// Each is replaced whole through "<name>.tmp" (mode 0600, flushed to disk before the rename) in a folder of
// mode 0700, so a failed save leaves the old file or the complete new one, never a mix.

#include <filesystem>
#include <memory>
#include <string>

#include "quorvel_mac_sync/secret_protector.hpp"
#include "quorvel_sync_gateway/key_store.hpp"

namespace quorvel_mac_sync {

inline constexpr std::string_view master_key_file_name = "master-key.bin";
inline constexpr std::string_view session_file_name = "session.bin";

class FileKeyStore final : public quorvel_sync_gateway::KeyStore {
 public:
  using Session = quorvel_sync_gateway::Session;
  template <class T>
  using KeyResult = quorvel_sync_gateway::KeyResult<T>;

  FileKeyStore(const std::filesystem::path& data_dir, std::unique_ptr<SecretProtector> protector);

  KeyResult<std::optional<Session>> load_session() override;
  KeyResult<void> save_session(const Session& session) override;
  KeyResult<void> clear_session() override;
  // A key recorded for another account is reported as none: it is not this account's key.
  KeyResult<std::optional<quorvel_cloud::crypto::MasterKey>> load_master_key(std::string_view account_id) override;
  KeyResult<void> save_master_key(const quorvel_cloud::crypto::MasterKey& key, std::string_view account_id) override;
  KeyResult<void> clear_all() override;

  const std::filesystem::path& dir() const { return dir_; }

 private:
  // The unprotected content of a file, none when it does not exist.
  KeyResult<std::optional<quorvel_cloud::SecretBytes>> load(std::string_view name);
  KeyResult<void> save(std::string_view name, std::span<const std::uint8_t> content);
  KeyResult<void> remove(std::string_view name);

  std::filesystem::path dir_;
  std::unique_ptr<SecretProtector> protector_;
};

}  // namespace quorvel_mac_sync
