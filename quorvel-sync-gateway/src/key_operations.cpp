// Setting up, opening and re-wrapping the account's key envelope. Every secret a handler holds (passwords,
// recovery keys, wrapping keys, master-key copies) is wiped when the handler ends, on every path: texts through
// WipeOnExit, keys by the SecretArray destructor.

#include "op_support.hpp"
#include "operations.hpp"
#include "quorvel_sync/ipc/messages.hpp"
#include "quorvel_sync_gateway/texts.hpp"

namespace quorvel_sync_gateway::operations {

namespace api = quorvel_cloud::api;
namespace crypto = quorvel_cloud::crypto;
namespace ipc = quorvel_sync::ipc;
using quorvel_cloud::Bytes;
using quorvel_cloud::CloudClient;

namespace {

ErrorBody wrong_secret() { return ErrorBody::make("locked", std::string(texts::wrong_secret)); }

OpResult<api::KeyEnvelope> fetch_envelope(State& state) {
  return state.authed([](CloudClient& client) { return client.get_keys(); });
}

OpResult<void> store_envelope(State& state, const api::PutKeysRequest& request) {
  auto stored = state.authed([&](CloudClient& client) { return client.put_keys(request); });
  if (!stored) return std::unexpected(std::move(stored.error()));
  return {};
}

// Exactly one of the two secrets; both or neither is a malformed request.
OpResult<void> one_secret(const ipc::KeysUnlockArgs& args) {
  if (args.password.has_value() == args.recovery_key.has_value()) return std::unexpected(ErrorBody::protocol());
  return {};
}

// How a failure to open the envelope is answered: "keys.unlock" tells a malformed recovery key and a refused
// password derivation apart, "keys.verify_secret" answers every such failure as a wrong secret.
enum class Strictness { Unlock, Verify };

OpResult<MasterKey> open_envelope(const api::KeyEnvelope& envelope, const ipc::KeysUnlockArgs& args,
                                  std::string_view account_id, Strictness strictness) {
  if (args.recovery_key) {
    auto recovery_key = crypto::parse_recovery_key(*args.recovery_key);
    if (!recovery_key) {
      if (strictness == Strictness::Verify) return std::unexpected(wrong_secret());
      return std::unexpected(ErrorBody::make("locked", std::move(recovery_key.error())));
    }
    auto kek = crypto::recovery_kek(*recovery_key);
    if (!kek) return std::unexpected(local(kek.error()));
    auto key = crypto::unwrap_master_key(*kek, crypto::WrapKind::Recovery, account_id, envelope.recovery_wrapped);
    if (!key) return std::unexpected(wrong_secret());
    return std::move(*key);
  }
  auto params = envelope.kdf.to_params();
  if (!params) return std::unexpected(local(params.error()));
  auto kek = crypto::password_kek(*args.password, *params);
  if (!kek) {
    if (strictness == Strictness::Verify) return std::unexpected(wrong_secret());
    return std::unexpected(local(kek.error()));
  }
  auto key = crypto::unwrap_master_key(*kek, crypto::WrapKind::Password, account_id, envelope.password_wrapped);
  if (!key) return std::unexpected(wrong_secret());
  return std::move(*key);
}

struct PasswordKey {
  api::Kdf kdf;
  crypto::SecretKey kek;
};

// Fresh parameters (a new salt every time) and the password's wrapping key under them.
OpResult<PasswordKey> new_password_key(State& state, std::string_view password) {
  auto params = state.new_kdf_params();
  if (!params) return std::unexpected(local(params.error()));
  auto kek = crypto::password_kek(password, *params);
  if (!kek) return std::unexpected(local(kek.error()));
  return PasswordKey{api::Kdf::from_params(*params), std::move(*kek)};
}

OpResult<Bytes> wrap(const crypto::SecretKey& kek, crypto::WrapKind kind, std::string_view account_id,
                     const MasterKey& master_key) {
  auto wrapped = crypto::wrap_master_key(kek, kind, account_id, master_key);
  if (!wrapped) return std::unexpected(local(wrapped.error()));
  return std::move(*wrapped);
}

struct RecoveryWrap {
  crypto::RecoveryKey recovery_key;
  Bytes wrapped;
};

OpResult<RecoveryWrap> wrap_for_new_recovery_key(const State& state, const MasterKey& master_key,
                                                 std::string_view account_id) {
  auto recovery_key = state.new_recovery_key();
  if (!recovery_key) return std::unexpected(local(recovery_key.error()));
  auto kek = crypto::recovery_kek(*recovery_key);
  if (!kek) return std::unexpected(local(kek.error()));
  auto wrapped = wrap(*kek, crypto::WrapKind::Recovery, account_id, master_key);
  if (!wrapped) return std::unexpected(std::move(wrapped.error()));
  return RecoveryWrap{*recovery_key, std::move(*wrapped)};
}

}  // namespace

Result keys_init(State& state, const Args& args) {
  auto decoded = decode_args<ipc::KeysInitArgs>(args);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  WipeOnExit wipe_password(decoded->password);
  if (!state.session()) return std::unexpected(State::not_logged_in());
  const std::string account_id = state.session()->account_id;

  // Everything is built before anything is sent, so a failure here changes nothing anywhere.
  auto password_key = new_password_key(state, decoded->password);
  if (!password_key) return std::unexpected(std::move(password_key.error()));
  auto master_key = state.new_master_key();
  if (!master_key) return std::unexpected(local(master_key.error()));
  auto recovery_wrap = wrap_for_new_recovery_key(state, *master_key, account_id);
  if (!recovery_wrap) return std::unexpected(std::move(recovery_wrap.error()));
  auto password_wrapped = wrap(password_key->kek, crypto::WrapKind::Password, account_id, *master_key);
  if (!password_wrapped) return std::unexpected(std::move(password_wrapped.error()));

  const api::PutKeysRequest request{0, password_key->kdf, *password_wrapped, recovery_wrap->wrapped};
  if (auto stored = store_envelope(state, request); !stored) return std::unexpected(std::move(stored.error()));

  // The cloud now holds an envelope that only this master key and this recovery key belong to. Losing either
  // here would lock the account's data away, so a failed local save keeps the key in memory and still hands
  // out the recovery key, reporting the save failure beside it.
  ipc::KeysInitResult result{crypto::format_recovery_key(recovery_wrap->recovery_key), std::nullopt};
  if (auto saved = state.save_master_key(*master_key); !saved) {
    state.hold_master_key(*master_key);
    result.save_error = std::move(saved.error());
  }
  // The envelope exists in the cloud whatever the file says, so set-up must never be offered again.
  auto flagged = state.update_session_remembering([](Session& session) { session.has_key_envelope = true; });
  if (!flagged && !result.save_error) result.save_error = std::move(flagged.error());
  auto value = result.write();
  quorvel_cloud::wipe(result.recovery_key);
  return value;
}

Result keys_unlock(State& state, const Args& args) {
  auto decoded = decode_args<ipc::KeysUnlockArgs>(args);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  WipeOnExit wipe_password(decoded->password);
  WipeOnExit wipe_recovery_key(decoded->recovery_key);
  if (!state.session()) return std::unexpected(State::not_logged_in());
  const std::string account_id = state.session()->account_id;
  auto envelope = fetch_envelope(state);
  if (!envelope) return std::unexpected(std::move(envelope.error()));
  // Checked only after the fetch, so that a cloud failure is what the caller hears about first.
  if (auto one = one_secret(*decoded); !one) return std::unexpected(std::move(one.error()));
  auto master_key = open_envelope(*envelope, *decoded, account_id, Strictness::Unlock);
  if (!master_key) return std::unexpected(std::move(master_key.error()));
  if (auto saved = state.save_master_key(*master_key); !saved) return std::unexpected(std::move(saved.error()));
  auto flagged = state.update_session([](Session& session) { session.has_key_envelope = true; });
  if (!flagged) return std::unexpected(std::move(flagged.error()));
  return ipc::empty_result();
}

Result keys_verify_secret(State& state, const Args& args) {
  auto decoded = decode_args<ipc::KeysVerifySecretArgs>(args);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  WipeOnExit wipe_password(decoded->password);
  WipeOnExit wipe_recovery_key(decoded->recovery_key);
  if (!state.session()) return std::unexpected(State::not_logged_in());
  const std::string account_id = state.session()->account_id;
  auto envelope = fetch_envelope(state);
  if (!envelope) return std::unexpected(std::move(envelope.error()));
  if (auto one = one_secret(*decoded); !one) return std::unexpected(std::move(one.error()));
  // The opened key is only proof; it is wiped when it goes out of scope and nothing is kept.
  auto master_key = open_envelope(*envelope, *decoded, account_id, Strictness::Verify);
  if (!master_key) return std::unexpected(std::move(master_key.error()));
  return ipc::empty_result();
}

Result keys_new_recovery(State& state, const Args&) {
  auto master_key = state.master_key();
  if (!master_key) return std::unexpected(std::move(master_key.error()));
  const std::string account_id = state.session()->account_id;
  auto envelope = fetch_envelope(state);
  if (!envelope) return std::unexpected(std::move(envelope.error()));
  auto recovery_wrap = wrap_for_new_recovery_key(state, *master_key, account_id);
  if (!recovery_wrap) return std::unexpected(std::move(recovery_wrap.error()));
  const api::PutKeysRequest request{envelope->version, envelope->kdf, envelope->password_wrapped,
                                    recovery_wrap->wrapped};
  if (auto stored = store_envelope(state, request); !stored) return std::unexpected(std::move(stored.error()));
  ipc::KeysInitResult result{crypto::format_recovery_key(recovery_wrap->recovery_key), std::nullopt};
  auto value = result.write();
  quorvel_cloud::wipe(result.recovery_key);
  return value;
}

Result keys_change_password(State& state, const Args& args) {
  auto decoded = decode_args<ipc::KeysChangePasswordArgs>(args);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  WipeOnExit wipe_password(decoded->new_password);
  auto master_key = state.master_key();
  if (!master_key) return std::unexpected(std::move(master_key.error()));
  const std::string account_id = state.session()->account_id;
  auto envelope = fetch_envelope(state);
  if (!envelope) return std::unexpected(std::move(envelope.error()));
  auto password_key = new_password_key(state, decoded->new_password);
  if (!password_key) return std::unexpected(std::move(password_key.error()));
  auto password_wrapped = wrap(password_key->kek, crypto::WrapKind::Password, account_id, *master_key);
  if (!password_wrapped) return std::unexpected(std::move(password_wrapped.error()));
  const api::PutKeysRequest request{envelope->version, password_key->kdf, *password_wrapped,
                                    envelope->recovery_wrapped};
  if (auto stored = store_envelope(state, request); !stored) return std::unexpected(std::move(stored.error()));
  return ipc::empty_result();
}

}  // namespace quorvel_sync_gateway::operations
