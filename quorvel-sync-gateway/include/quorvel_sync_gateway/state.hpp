#pragma once
// Everything the helper keeps between two requests (server address, cloud client, key store, session, master
// key), with the rules every operation shares: how the client carries the bearer token, when an operation is
// signed in or unlocked, how the session and master key are saved, dropped and cleared, and how a cloud
// "unauthorized" answer drops the session. Used from the request loop's one thread only.

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "quorvel_cloud/api.hpp"
#include "quorvel_cloud/client.hpp"
#include "quorvel_cloud/crypto.hpp"
#include "quorvel_cloud/server_url.hpp"
#include "quorvel_cloud/update_manifest.hpp"
#include "quorvel_sync/ipc/frame.hpp"
#include "quorvel_sync_gateway/key_store.hpp"
#include "quorvel_sync_gateway/platform.hpp"

namespace quorvel_sync_gateway {

using quorvel_cloud::crypto::MasterKey;
using quorvel_sync::ipc::ErrorBody;

template <class T>
using OpResult = std::expected<T, ErrorBody>;

// A failure that arises inside the helper: code "protocol" with the given text.
ErrorBody local(std::string_view message);
// A key-store failure: unusable content becomes "locked", a failure with a text becomes `local` of it.
ErrorBody key_error(const KeyStoreError& error);
// A cloud failure, code, message and details unchanged.
ErrorBody cloud_error(const quorvel_cloud::CloudError& error);

struct StateInit {
  quorvel_cloud::ServerUrl server;
  std::unique_ptr<KeyStore> key_store;  // none without an install id
  std::optional<Session> session;
  std::optional<MasterKey> master_key;  // only together with a session
  GatewayPlatform platform;
  // None when the built-in key could not be read; update checks then refuse every manifest.
  std::optional<quorvel_cloud::update::PublicKey> release_public_key;
};

class State {
 public:
  explicit State(StateInit init);

  // The cloud client, made on first use; its token is refreshed from the session on every call.
  OpResult<quorvel_cloud::CloudClient*> client();
  OpResult<KeyStore*> keys();
  // A copy of the unlocked master key.
  OpResult<MasterKey> master_key() const;

  // One cloud call for the signed-in account: needs a session; an "unauthorized" answer drops the session
  // before the error is answered.
  template <class Call>
  auto authed(Call&& call) -> OpResult<typename std::invoke_result_t<Call, quorvel_cloud::CloudClient&>::value_type> {
    using Value = typename std::invoke_result_t<Call, quorvel_cloud::CloudClient&>::value_type;
    if (!session_) return std::unexpected(not_logged_in());
    auto cloud = client();
    if (!cloud) return std::unexpected(std::move(cloud.error()));
    auto outcome = std::forward<Call>(call)(**cloud);
    if (!outcome) {
      if (outcome.error().is_unauthorized()) drop_session();
      return std::unexpected(cloud_error(outcome.error()));
    }
    if constexpr (std::is_void_v<Value>) {
      return {};
    } else {
      return std::move(*outcome);
    }
  }

  // File first, then memory: a failed save leaves the session in memory as it was.
  OpResult<void> save_session(Session session);
  template <class Change>
  OpResult<void> update_session(Change&& change) {
    if (!session_) return std::unexpected(not_logged_in());
    Session copy = *session_;
    std::forward<Change>(change)(copy);
    return save_session(std::move(copy));
  }
  // The same, except that memory takes the change even when the file cannot: for facts the cloud already holds.
  template <class Change>
  OpResult<void> update_session_remembering(Change&& change) {
    if (!session_) return std::unexpected(not_logged_in());
    auto saved = update_session(change);
    std::forward<Change>(change)(*session_);
    return saved;
  }
  // Saved for the session's account; the key in memory is replaced only after the file was written.
  OpResult<void> save_master_key(const MasterKey& key);
  // Holds the key in memory without writing it (used when saving failed but the key is known good).
  void hold_master_key(const MasterKey& key);
  // The token is no longer valid: the session file goes, the master-key file stays.
  void drop_session();
  // Sign-out and account deletion: memory is cleared first, whatever the files do.
  OpResult<void> clear_all();
  // After a sign-in: clears another account's files, saves the new session, loads the stored master key of this
  // account when it has a key envelope. The result is the signed-in e-mail address.
  OpResult<std::string> login(const quorvel_cloud::api::LoginResponse& response);
  // A record's sealed body to its text, or the failure's text.
  std::expected<std::string, std::string> decrypt(const MasterKey& key, std::string_view space_id,
                                                  std::string_view record_id,
                                                  std::span<const std::uint8_t> sealed) const;

  const std::optional<Session>& session() const { return session_; }
  bool unlocked() const { return master_key_.has_value(); }
  const quorvel_cloud::ServerUrl& server() const { return server_; }
  const GatewayPlatform& platform() const { return platform_; }
  const std::optional<quorvel_cloud::update::PublicKey>& release_public_key() const { return release_key_; }
  std::string_view update_key_id() const { return quorvel_cloud::update::update_key_id; }
  std::expected<quorvel_cloud::crypto::KdfParams, std::string> new_kdf_params() const;
  std::expected<MasterKey, std::string> new_master_key() const;
  std::expected<quorvel_cloud::crypto::RecoveryKey, std::string> new_recovery_key() const;

  static ErrorBody not_logged_in();
  static ErrorBody locked();

 private:
  void forget_master_key() { master_key_.reset(); }  // SecretArray zeroes itself on destruction

  quorvel_cloud::ServerUrl server_;
  std::unique_ptr<quorvel_cloud::CloudClient> client_;
  std::unique_ptr<KeyStore> key_store_;
  std::optional<Session> session_;
  GatewayPlatform platform_;
  std::optional<quorvel_cloud::update::PublicKey> release_key_;
  std::optional<MasterKey> master_key_;
};

}  // namespace quorvel_sync_gateway
