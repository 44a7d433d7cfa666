/*
 * Keeps the signed-in state in memory, in step with the key store, and hands operations the cloud
 * client, store or master key they need, or a ready-made error. Saving writes to the store first
 * and to memory second, so a failed save leaves memory as it was; clearing goes the other way
 * round. A master key is accepted only while a session exists, and dropping the session forgets
 * it. login() ties these steps together when an account signs in.
 */
#include "quorvel_sync_gateway/state.hpp"

#include "quorvel_core/normalize.hpp"
#include "quorvel_core/utf8.hpp"
#include "quorvel_sync_gateway/texts.hpp"

namespace quorvel_sync_gateway {

namespace crypto = quorvel_cloud::crypto;

ErrorBody local(std::string_view message) { return ErrorBody::make("protocol", std::string(message)); }

// The unusable case must be tested first: text is dereferenced unchecked, so an error that is not
// unusable has to carry one.
ErrorBody key_error(const KeyStoreError& error) {
  if (error.is_unusable()) return State::locked();
  return local(*error.text);
}

ErrorBody cloud_error(const quorvel_cloud::CloudError& error) {
  ErrorBody body = ErrorBody::make(error.code, error.message);
  if (!error.details.is_null()) body.details = error.details;
  return body;
}

ErrorBody State::not_logged_in() { return ErrorBody::make("not_logged_in", std::string(texts::not_logged_in)); }
ErrorBody State::locked() { return ErrorBody::make("locked", std::string(texts::locked)); }

// The body tests session_ and not init.session, which has already been moved from by then.
State::State(StateInit init)
    : server_(std::move(init.server)),
      key_store_(std::move(init.key_store)),
      session_(std::move(init.session)),
      platform_(std::move(init.platform)),
      release_key_(init.release_public_key) {
  // A master key never outlives the session it was loaded for.
  if (session_ && init.master_key) master_key_ = *init.master_key;
}

// The client is built on first use and kept. A failed build leaves client_ empty, so the next call
// tries again. The returned pointer is owned by the state.
OpResult<quorvel_cloud::CloudClient*> State::client() {
  if (!client_) {
    auto http = platform_.http_factory(server_);
    if (!http) return std::unexpected(ErrorBody::make("network", std::move(http.error())));
    client_ = std::make_unique<quorvel_cloud::CloudClient>(std::move(*http));
  }
  // Set on every call because the session may have changed since the client was built. A caller
  // that keeps the pointer across such a change goes on with the earlier token until client() is
  // called again.
  client_->set_token(session_ ? std::optional<std::string>(session_->token) : std::nullopt);
  return client_.get();
}

OpResult<KeyStore*> State::keys() {
  if (!key_store_) return std::unexpected(local(texts::no_install_id));
  return key_store_.get();
}

// The session is checked first, so a signed-out caller gets "not_logged_in" and not "locked".
OpResult<MasterKey> State::master_key() const {
  if (!session_) return std::unexpected(not_logged_in());
  if (!master_key_) return std::unexpected(locked());
  return *master_key_;
}

// Leaves master_key_ alone, so a caller that switches accounts must clear the old key first, as
// login() does.
OpResult<void> State::save_session(Session session) {
  auto store = keys();
  if (!store) return std::unexpected(std::move(store.error()));
  auto saved = (*store)->save_session(session);
  if (!saved) return std::unexpected(key_error(saved.error()));
  session_ = std::move(session);
  return {};
}

// The key is stored under the session's account id, which is why a session is required. Memory
// changes only after the store has accepted the key.
OpResult<void> State::save_master_key(const MasterKey& key) {
  if (!session_) return std::unexpected(not_logged_in());
  auto store = keys();
  if (!store) return std::unexpected(std::move(store.error()));
  auto saved = (*store)->save_master_key(key, session_->account_id);
  if (!saved) return std::unexpected(key_error(saved.error()));
  master_key_ = key;
  return {};
}

// Memory only: the key store is not written, and without a session the key is silently ignored.
void State::hold_master_key(const MasterKey& key) {
  if (session_) master_key_ = key;
}

// Unlike clear_all(), this asks the store to clear just the session. The store's answer is
// ignored, so memory ends up signed out even when the store fails.
void State::drop_session() {
  if (key_store_) (void)key_store_->clear_session();
  session_.reset();
  forget_master_key();
}

// Memory is emptied before the store is asked for, so a missing or failing store still leaves the
// gateway signed out in memory, and the caller gets the error.
OpResult<void> State::clear_all() {
  session_.reset();
  forget_master_key();
  auto store = keys();
  if (!store) return std::unexpected(std::move(store.error()));
  auto cleared = (*store)->clear_all();
  if (!cleared) return std::unexpected(key_error(cleared.error()));
  return {};
}

OpResult<std::string> State::login(const quorvel_cloud::api::LoginResponse& response) {
  const auto& me = response.me;
  std::string email = me.email;
  // A different account must not inherit the old one's master key, so everything is cleared before
  // the new session is saved. Signing in again to the same account skips this and stays unlocked.
  if (session_ && session_->account_id != me.id) {
    if (auto cleared = clear_all(); !cleared) return std::unexpected(std::move(cleared.error()));
  }
  Session fresh{me.email, me.id, response.token, me.session_device_id, me.has_key_envelope};
  if (auto saved = save_session(std::move(fresh)); !saved) return std::unexpected(std::move(saved.error()));
  // Reached with no key on a first sign-in, after an account change or while locked. A failed or
  // empty load is not an error: the sign-in succeeds and the state stays locked.
  if (!master_key_) {
    auto store = keys();
    if (!store) return std::unexpected(std::move(store.error()));
    auto loaded = (*store)->load_master_key(me.id);
    // A key is believed only for an account that has an envelope it could have come from.
    if (loaded && *loaded && me.has_key_envelope) master_key_ = **loaded;
  }
  return email;
}

std::expected<std::string, std::string> State::decrypt(const MasterKey& key, std::string_view space_id,
                                                       std::string_view record_id,
                                                       std::span<const std::uint8_t> sealed) const {
  auto plain = crypto::decrypt_record(key, space_id, record_id, sealed);
  if (!plain) return std::unexpected(std::move(plain.error()));
  // This view points into plain, which ends with the function, so the result is returned as a
  // copy.
  const std::string_view text = plain->view();
  if (!quorvel_core::utf8::is_valid(text)) return std::unexpected(std::string(texts::record_not_text));
  return std::string(text);
}

std::expected<crypto::KdfParams, std::string> State::new_kdf_params() const {
  if (platform_.kdf_params) return platform_.kdf_params();
  return crypto::KdfParams::generate();
}

namespace {

// An empty random hook falls back to the crypto library. The key is returned only if filling
// succeeded, so a partly filled one never reaches the caller.
template <class Key>
std::expected<Key, std::string> random_key(const RandomSource& random) {
  Key key;
  auto filled = random ? random(key.span()) : crypto::fill_random(key.span());
  if (!filled) return std::unexpected(std::move(filled.error()));
  return key;
}

}  // namespace

std::expected<MasterKey, std::string> State::new_master_key() const {
  return random_key<MasterKey>(platform_.random_bytes);
}

std::expected<crypto::RecoveryKey, std::string> State::new_recovery_key() const {
  return random_key<crypto::RecoveryKey>(platform_.random_bytes);
}

}  // namespace quorvel_sync_gateway
