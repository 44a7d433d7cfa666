#pragma once
// The helper's two files of secrets between runs: the signed-in session and the unlocked master key, kept under
// `sync/` of the data directory and protected at rest by the platform. The gateway reaches them only through
// this interface; the helper program supplies the real store, tests a fake.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "quorvel_cloud/crypto.hpp"

namespace quorvel_sync_gateway {

// The signed-in account. In memory it is always the session last written to the session file.
struct Session {
  std::string email;
  std::string account_id;
  std::string token;  // never empty
  std::optional<std::string> device_id;
  bool has_key_envelope = false;

  friend bool operator==(const Session&, const Session&) = default;
};

// A failure of the store: a finished Chinese sentence (file system, protection), or, without one, stored content
// that cannot be used.
struct KeyStoreError {
  std::optional<std::string> text;

  static KeyStoreError unusable() { return KeyStoreError{std::nullopt}; }
  static KeyStoreError failure(std::string message) { return KeyStoreError{std::move(message)}; }
  bool is_unusable() const { return !text.has_value(); }
};

template <class T>
using KeyResult = std::expected<T, KeyStoreError>;

class KeyStore {
 public:
  virtual ~KeyStore() = default;

  // None when there is no session file.
  virtual KeyResult<std::optional<Session>> load_session() = 0;
  // Replaces the file whole: on failure the old file is still there.
  virtual KeyResult<void> save_session(const Session& session) = 0;
  // Deletes the session file; a missing file is success.
  virtual KeyResult<void> clear_session() = 0;

  // The stored master key, or none when there is no key file. The key file records the account it belongs to;
  // a key stored for another account is never handed out (none, or unusable).
  virtual KeyResult<std::optional<quorvel_cloud::crypto::MasterKey>> load_master_key(std::string_view account_id) = 0;
  virtual KeyResult<void> save_master_key(const quorvel_cloud::crypto::MasterKey& key, std::string_view account_id) = 0;

  // Deletes the session file, then (only when that worked) the master-key file.
  virtual KeyResult<void> clear_all() = 0;
};

}  // namespace quorvel_sync_gateway
