// "hello", "status", "me", the sign-in operations, sign-out and account deletion.

#include "op_support.hpp"
#include "operations.hpp"
#include "quorvel_sync/ipc/messages.hpp"
#include "quorvel_sync_gateway/texts.hpp"

namespace quorvel_sync_gateway::operations {

namespace api = quorvel_cloud::api;
namespace ipc = quorvel_sync::ipc;
using quorvel_cloud::CloudClient;
using quorvel_cloud::CloudError;

namespace {

// Both sign-ins: the key store is required before anything reaches the cloud, and a refused sign-in leaves the
// current session alone (it was not made with the stored token).
Result sign_in(State& state, std::string path, std::string body) {
  // With no key store, sign-in stops here and no code or password is sent for a token that could
  // not be saved. The store is only probed at this point; login() asks for it again when it saves
  // the session.
  auto store = state.keys();
  if (!store) return std::unexpected(std::move(store.error()));
  auto client = state.client();
  if (!client) return std::unexpected(std::move(client.error()));
  auto response = call_json<api::LoginResponse>(**client, "POST", std::move(path), std::move(body), true);
  if (!response) return std::unexpected(cloud_error(response.error()));
  // An error here comes after the service has accepted the sign-in. If another account was signed
  // in, login() may already have cleared it, so this failure does not promise that the earlier
  // session is still there.
  auto email = state.login(*response);
  if (!email) return std::unexpected(std::move(email.error()));
  return ipc::AuthResult{std::move(*email)}.write();
}

}  // namespace

// The arguments are decoded only to reject malformed ones; their values are not compared with
// anything. No session, key store or client is touched, so this works before sign-in.
Result hello(State&, const Args& args) {
  auto decoded = decode_args<ipc::HelloArgs>(args);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  return ipc::HelloResult{ipc::protocol_version, std::string(texts::helper_version)}.write();
}

// Answers from memory without asking the service. When signed out, the fields keep the defaults of
// StatusResult; device_id and has_key_envelope are as fresh as the last session update, for
// instance by me().
Result status(State& state, const Args&) {
  ipc::StatusResult result;
  if (const auto& session = state.session()) {
    result.logged_in = true;
    result.email = session->email;
    result.unlocked = state.unlocked();
    result.device_id = session->device_id;
    result.has_key_envelope = session->has_key_envelope;
  }
  return result.write();
}

// Besides reporting the account, copies the device id and envelope flag into the session, so a
// later status() shows what the service last said. If that update fails, the error is returned in
// place of the answer.
Result me(State& state, const Args&) {
  auto answer = state.authed([](CloudClient& client) { return call_json<api::Me>(client, "GET", "/v1/me"); });
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto saved = state.update_session([&](Session& session) {
    session.device_id = answer->session_device_id;
    session.has_key_envelope = answer->has_key_envelope;
  });
  if (!saved) return std::unexpected(std::move(saved.error()));
  return ipc::MeResult{answer->id,
                       answer->email,
                       answer->storage_used_bytes,
                       answer->has_password,
                       answer->has_key_envelope,
                       answer->session_device_id}
      .write();
}

// Uses client() directly instead of authed(), so it works without a session. Nothing from a
// successful answer is passed on and the session stays as it was.
Result auth_start(State& state, const Args& args) {
  auto decoded = decode_args<ipc::AuthStartArgs>(args);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  auto client = state.client();
  if (!client) return std::unexpected(std::move(client.error()));
  auto sent =
      (*client)->send("POST", "/v1/auth/email/start", true, api::encode(api::EmailStartRequest{decoded->email}));
  if (!sent) return std::unexpected(cloud_error(sent.error()));
  return ipc::empty_result();
}

Result auth_verify(State& state, const Args& args) {
  auto decoded = decode_args<ipc::AuthVerifyArgs>(args);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  // Each guard is declared after the string it refers to. Locals are destroyed in reverse order,
  // so the string still exists when its guard runs, on whichever path the function returns.
  WipeOnExit wipe_code(decoded->code);
  api::EmailVerifyRequest request{decoded->email, decoded->code};
  WipeOnExit wipe_request_code(request.code);
  return sign_in(state, "/v1/auth/email/verify", api::encode(request));
}

Result auth_password(State& state, const Args& args) {
  auto decoded = decode_args<ipc::AuthPasswordArgs>(args);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  WipeOnExit wipe_password(decoded->password);
  api::PasswordLoginRequest request{decoded->email, decoded->password};
  WipeOnExit wipe_request_password(request.password);
  return sign_in(state, "/v1/auth/password/login", api::encode(request));
}

// The service is told first because clear_all() drops the session, after which client() would set
// no token. Without a session the request is skipped, but stored data is still cleared, so
// repeating a sign-out is harmless.
Result auth_logout(State& state, const Args&) {
  if (state.session()) {
    // Signing out locally must not depend on the service: its answer is ignored.
    if (auto client = state.client()) (void)(*client)->no_content("POST", "/v1/auth/logout", std::nullopt);
  }
  auto cleared = state.clear_all();
  if (!cleared) return std::unexpected(std::move(cleared.error()));
  return ipc::empty_result();
}

// Local data is cleared only once the service has accepted the deletion; a refusal returns before
// clear_all(). The confirmation address is passed on for the service to judge and is not compared
// with the session here.
Result account_delete(State& state, const Args& args) {
  auto decoded = decode_args<ipc::AccountDeleteArgs>(args);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  const std::string body = api::encode(api::DeleteMeRequest{decoded->confirm_email});
  auto deleted = state.authed([&](CloudClient& client) { return client.no_content("DELETE", "/v1/me", body); });
  if (!deleted) return std::unexpected(std::move(deleted.error()));
  auto cleared = state.clear_all();
  if (!cleared) return std::unexpected(std::move(cleared.error()));
  return ipc::empty_result();
}

}  // namespace quorvel_sync_gateway::operations
