/*
 * Sends key requests through a gateway built on fakes, then checks three places: the response, the
 * requests the fake cloud recorded, and what the fake key files hold. The fixture signs in locked
 * and without an envelope, and prepares an answer for the PUT but none for the GET. A test that
 * reads an envelope back therefore has to hand the last PUT to the fake first; init_keys does this
 * for the first envelope, and a test that wraps again does it itself. A prepared answer serves
 * repeated requests until it is replaced.
 */
#include <gtest/gtest.h>

#include "quorvel_cloud/crypto.hpp"
#include "quorvel_cloud/texts.hpp"
#include "quorvel_sync/ipc/texts.hpp"
#include "quorvel_sync_gateway/texts.hpp"
#include "support/fakes.hpp"

namespace gw = quorvel_sync_gateway;
namespace ipc = quorvel_sync::ipc;
using gateway_test::Gateway;
using gateway_test::master_key_of;
using nlohmann::json;

namespace {

// At 21 characters this passes the minimum of 10, so requests that use it fail for other reasons
// than length.
const std::string password = "correct horse battery";

// The ASSERT guards the reads of response.error below. It leaves only this helper, so the calling
// test still runs its next line after a mismatch.
void expect_error(const ipc::Response& response, std::string_view code, std::string_view message) {
  ASSERT_FALSE(response.ok) << ipc::encode_line(response);
  EXPECT_EQ(response.error->code, code);
  EXPECT_EQ(response.error->message, message);
}

// A stored envelope the PUT answers with; the gateway does not read it beyond decoding.
json any_envelope() {
  // The kdf values have to be acceptable as they stand: EnvelopeWithRefusedParameters starts from
  // this object and spoils one field at a time.
  return json{{"version", 1},
              {"kdf",
               {{"alg", "argon2id"},
                {"memoryKiB", 19456},
                {"iterations", 2},
                {"parallelism", 1},
                {"salt", "WlpaWlpaWlpaWlpaWlpaWg=="}}},
              {"passwordWrapped", "AQ=="},
              {"recoveryWrapped", "AQ=="},
              {"updatedAt", "2026-12-21T00:00:00Z"}};
}

// The service keeps what was last PUT and hands it back on GET, its version one higher.
void store_last_put(Gateway& gateway) {
  // Takes the newest PUT, so after a second wrapping the GET no longer returns the first envelope.
  const auto puts = gateway.cloud->to("PUT /v1/keys");
  ASSERT_FALSE(puts.empty());
  const json put = puts.back()->body();
  // After keys.init, which sends expectedVersion 0, the GET reports version 1, and the next
  // wrapping must send 1.
  gateway.cloud->answer("GET /v1/keys", 200,
                        json{{"version", put["expectedVersion"].get<std::uint64_t>() + 1},
                             {"kdf", put["kdf"]},
                             {"passwordWrapped", put["passwordWrapped"]},
                             {"recoveryWrapped", put["recoveryWrapped"]},
                             {"updatedAt", "2026-12-21T00:00:00Z"}});
}

class KeyOperations : public testing::Test {
 protected:
  // No master key and no envelope flag: any key or flag a test finds later was put there by the
  // operation it called.
  void SetUp() override {
    gateway.sign_in("acct-1", std::nullopt, /*has_key_envelope=*/false);
    gateway.cloud->answer("PUT /v1/keys", 200, any_envelope());
  }

  // Sets encryption up and returns the recovery key shown to the user.
  std::string init_keys() {
    // An ASSERT needs a void function, so a failure is only recorded here. The fallbacks in the
    // return then give an empty string instead of throwing.
    auto response = gateway.call("keys.init", {{"password", password}});
    EXPECT_TRUE(response.ok) << ipc::encode_line(response);
    store_last_put(gateway);
    return response.result.value_or(json::object()).value("recoveryKey", "");
  }

  // Every kind of failure counts as false, not just a wrong secret. The tests that expect false
  // also check that another secret opens the same envelope, which shows that the fetch itself
  // worked.
  bool verifies(const json& args) { return gateway.call("keys.verify_secret", args).ok; }

  Gateway gateway;
};

// The recovery key has 39 characters as shown to the user, hyphens included.
TEST_F(KeyOperations, InitStoresTheEnvelopeFirstThenKeepsKeyAndFlag) {
  const std::string recovery_key = init_keys();
  EXPECT_EQ(recovery_key.size(), 39u);
  const json put = gateway.cloud->to("PUT /v1/keys").at(0)->body();
  EXPECT_EQ(put["expectedVersion"], 0);
  EXPECT_EQ(put["kdf"]["alg"], "argon2id");
  EXPECT_EQ(put["kdf"]["memoryKiB"], 19456);
  EXPECT_TRUE(gateway.cloud->to("GET /v1/keys").empty());  // the current envelope is not fetched first
  // The key is filed together with its account, so that a later start can tell whether it belongs
  // to the session.
  EXPECT_EQ(gateway.files->master_key_account, "acct-1");
  EXPECT_TRUE(gateway.files->session->has_key_envelope);
  auto status = gateway.call("status").result.value();
  EXPECT_EQ(status["unlocked"], true);
  EXPECT_EQ(status["hasKeyEnvelope"], true);
  // The service holds only wrapped copies: neither secret appears in what was sent.
  const std::string sent = *gateway.cloud->to("PUT /v1/keys").at(0)->request.body;
  // Searches the raw body text, so a secret in any field would be found, not only in the wrapped
  // ones.
  EXPECT_EQ(sent.find(password), std::string::npos);
  EXPECT_EQ(sent.find(recovery_key), std::string::npos);
}

// A password that is too short gets a message naming the minimum, while one of the wrong JSON type
// gets the general protocol message.
TEST_F(KeyOperations, InitChecksEverythingBeforeSending) {
  expect_error(gateway.call("keys.init", {{"password", "short"}}), "protocol",
               quorvel_cloud::texts::fill_text(quorvel_cloud::texts::password_too_short, {"10"}));
  expect_error(gateway.call("keys.init", {{"password", 5}}), "protocol", ipc::texts::communication_failed);
  EXPECT_TRUE(gateway.cloud->sent.empty());
  // A gateway that never signed in; the password is acceptable here, so only the missing session
  // can cause the refusal.
  Gateway signed_out;
  expect_error(signed_out.call("keys.init", {{"password", password}}), "not_logged_in", gw::texts::not_logged_in);
}

// Covers both operations that draw random bytes for a new recovery key. A failure must leave no
// half-made state: nothing sent and nothing unlocked after init, and the old envelope still in
// place after new_recovery.
TEST_F(KeyOperations, RandomSourceFailureChangesNothing) {
  gateway.entropy->fails = true;
  expect_error(gateway.call("keys.init", {{"password", password}}), "protocol",
               quorvel_cloud::texts::random_unavailable);
  EXPECT_TRUE(gateway.cloud->sent.empty());
  EXPECT_EQ(gateway.call("status").result->at("unlocked"), false);

  // A working init gives new_recovery an unlocked key and an envelope to fetch, so it gets as far
  // as the random source.
  gateway.entropy->fails = false;
  init_keys();
  gateway.entropy->fails = true;
  expect_error(gateway.call("keys.new_recovery"), "protocol", quorvel_cloud::texts::random_unavailable);
  EXPECT_EQ(gateway.cloud->to("PUT /v1/keys").size(), 1u);  // fetched, never replaced
}

// The local save comes after the PUT. At that point the cloud already holds an envelope that this
// recovery key opens, so an error response would withhold a key the user needs; the failure
// travels in saveError beside it instead.
TEST_F(KeyOperations, InitStillShowsTheRecoveryKeyWhenTheLocalSaveFails) {
  gateway.files->fail_master_key_save = "无法保存同步密钥（disk full）";
  auto response = gateway.call("keys.init", {{"password", password}});
  ASSERT_TRUE(response.ok) << ipc::encode_line(response);
  EXPECT_EQ(response.result->at("recoveryKey").get<std::string>().size(), 39u);
  // The outer parentheses keep the commas inside the braces from being read as further macro
  // arguments.
  EXPECT_EQ(response.result->at("saveError"),
            (json{{"code", "protocol"}, {"message", "无法保存同步密钥（disk full）"}}));
  EXPECT_EQ(gateway.call("status").result->at("unlocked"), true);  // the key stays usable for this run
  EXPECT_FALSE(gateway.files->master_key.has_value());

  // The envelope in the cloud opens with the key the user was shown.
  store_last_put(gateway);
  EXPECT_TRUE(verifies({{"recoveryKey", response.result->at("recoveryKey")}}));
}

// Key and session are saved separately: here the key file is written although the session file
// fails, and the same saveError field reports it.
TEST_F(KeyOperations, InitReportsAFailedSessionSaveBesideTheRecoveryKey) {
  gateway.files->fail_session_save = "无法保存同步密钥（permission denied）";
  auto response = gateway.call("keys.init", {{"password", password}});
  ASSERT_TRUE(response.ok);
  EXPECT_EQ(response.result->at("saveError")["message"], "无法保存同步密钥（permission denied）");
  EXPECT_TRUE(gateway.files->master_key.has_value());
  // The envelope is in the cloud: this run knows it, although the session file could not record it.
  EXPECT_EQ(gateway.call("status").result->at("hasKeyEnvelope"), true);
  EXPECT_EQ(gateway.call("status").result->at("unlocked"), true);
}

// Case and separators of a recovery key do not matter, but a password has to match exactly.
TEST_F(KeyOperations, SecretsOpenTheEnvelopeInAnySpelling) {
  const std::string recovery_key = init_keys();
  std::string relaxed;
  for (char c : recovery_key) {
    if (c == '-') {
      // Each hyphen becomes two spaces and a tab, so "AB-CD" would turn into "ab", that white
      // space, then "cd".
      relaxed += "  \t";
    } else {
      // The cast to unsigned char is needed because std::tolower is undefined for negative values
      // other than EOF.
      relaxed += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  EXPECT_TRUE(verifies({{"password", password}}));
  EXPECT_TRUE(verifies({{"recoveryKey", recovery_key}}));
  EXPECT_TRUE(verifies({{"recoveryKey", relaxed}}));
  EXPECT_FALSE(verifies({{"password", password + "!"}}));
}

// Both secrets open the same envelope, which init_keys left as the answer to the GET.
TEST_F(KeyOperations, UnlockByPasswordAndByRecoveryKey) {
  const std::string recovery_key = init_keys();
  for (const json& args : {json{{"password", password}}, json{{"recoveryKey", recovery_key}}}) {
    gateway.sign_in("acct-1", std::nullopt);  // a fresh start: signed in, locked
    gateway.files->master_key.reset();
    // Without this check the test could pass on a key still held from init or from the previous
    // round.
    ASSERT_EQ(gateway.call("status").result->at("unlocked"), false);
    auto response = gateway.call("keys.unlock", args);
    ASSERT_TRUE(response.ok) << ipc::encode_line(response);
    // The result is empty: no key material goes back to the caller.
    EXPECT_EQ(*response.result, json::object());
    EXPECT_EQ(gateway.call("status").result->at("unlocked"), true);
    EXPECT_EQ(gateway.files->master_key_account, "acct-1");
  }
}

// The two operations report bad input differently. keys.unlock says what is wrong with the form of
// a secret, while keys.verify_secret answers wrong_secret for a short password and for a malformed
// recovery key alike.
TEST_F(KeyOperations, UnlockFailures) {
  init_keys();
  gateway.sign_in("acct-1", std::nullopt);
  gateway.files->master_key.reset();
  // Long enough at 15 characters, so it is refused by the envelope and not by the length check.
  expect_error(gateway.call("keys.unlock", {{"password", "wrong password!"}}), "locked", gw::texts::wrong_secret);
  EXPECT_FALSE(gateway.files->master_key.has_value());
  expect_error(gateway.call("keys.unlock", {{"recoveryKey", "UUUU"}}), "locked",
               quorvel_cloud::texts::recovery_key_malformed);
  expect_error(gateway.call("keys.unlock", {{"password", "short"}}), "protocol",
               quorvel_cloud::texts::fill_text(quorvel_cloud::texts::password_too_short, {"10"}));
  expect_error(gateway.call("keys.verify_secret", {{"password", "short"}}), "locked", gw::texts::wrong_secret);
  expect_error(gateway.call("keys.verify_secret", {{"recoveryKey", "UUUU"}}), "locked", gw::texts::wrong_secret);
}

// The choice of secret is examined after the envelope has arrived, so both refused calls still
// cost one GET each.
TEST_F(KeyOperations, BothOrNeitherSecretIsRefusedOnlyAfterTheFetch) {
  init_keys();
  const auto gets_before = gateway.cloud->to("GET /v1/keys").size();
  expect_error(gateway.call("keys.unlock", {{"password", password}, {"recoveryKey", "x"}}), "protocol",
               ipc::texts::communication_failed);
  expect_error(gateway.call("keys.verify_secret", json::object()), "protocol", ipc::texts::communication_failed);
  EXPECT_EQ(gateway.cloud->to("GET /v1/keys").size(), gets_before + 2);
  // With the fetch failing as well, the same bad arguments now give the network error, which
  // confirms the order.
  gateway.cloud->fail("GET /v1/keys", "无法连接到同步服务（无法连接，错误 -1004）");
  auto response = gateway.call("keys.unlock", {{"password", password}, {"recoveryKey", "x"}});
  ASSERT_FALSE(response.ok);
  EXPECT_EQ(response.error->code, "network");
}

TEST_F(KeyOperations, EnvelopeWithRefusedParametersIsAProtocolAnswer) {
  json envelope = any_envelope();
  // The algorithm name is compared with case, so a capital letter is enough to refuse it.
  envelope["kdf"]["alg"] = "Argon2id";
  gateway.cloud->answer("GET /v1/keys", 200, envelope);
  expect_error(gateway.call("keys.unlock", {{"password", password}}), "protocol",
               quorvel_cloud::texts::unsupported_kdf);
  // The name is put right again so that the memory cost is the only thing wrong: 1024 KiB lies
  // below the floor, while the 19456 used elsewhere is accepted. The answer is protocol and not
  // locked, as the password is not to blame.
  envelope["kdf"]["alg"] = "argon2id";
  envelope["kdf"]["memoryKiB"] = 1024;
  gateway.cloud->answer("GET /v1/keys", 200, envelope);
  expect_error(gateway.call("keys.verify_secret", {{"password", password}}), "protocol",
               quorvel_cloud::texts::kdf_below_floor);
}

// The master key stays the same and only its recovery wrapping is made anew.
TEST_F(KeyOperations, NewRecoveryKeyReplacesOnlyTheRecoveryCopy) {
  const std::string old_recovery = init_keys();
  const json before = gateway.cloud->to("PUT /v1/keys").back()->body();
  // A plain string in place of an object is accepted, because this operation takes nothing from
  // its arguments.
  auto response = gateway.call("keys.new_recovery", "ignored");
  ASSERT_TRUE(response.ok);
  const json put = gateway.cloud->to("PUT /v1/keys").back()->body();
  EXPECT_EQ(put["expectedVersion"], 1);  // the version the same operation fetched
  EXPECT_EQ(put["passwordWrapped"], before["passwordWrapped"]);
  // The salt has to stay with the password copy: with another salt the same password would derive
  // a different key and no longer open it.
  EXPECT_EQ(put["kdf"], before["kdf"]);
  // Until this call the fake's GET still returns the first envelope, which the old recovery key
  // would open.
  store_last_put(gateway);
  EXPECT_FALSE(verifies({{"recoveryKey", old_recovery}}));
  EXPECT_TRUE(verifies({{"recoveryKey", response.result->at("recoveryKey")}}));
  EXPECT_TRUE(verifies({{"password", password}}));
}

// The request carries only the new password; the unlocked master key stands in for proof of the
// old one.
TEST_F(KeyOperations, ChangePasswordKeepsMasterAndRecoveryKey) {
  const std::string recovery_key = init_keys();
  const std::string new_password = "another long password";
  ASSERT_TRUE(gateway.call("keys.change_password", {{"newPassword", new_password}}).ok);
  const json put = gateway.cloud->to("PUT /v1/keys").back()->body();
  EXPECT_EQ(put["expectedVersion"], 1);
  store_last_put(gateway);
  EXPECT_FALSE(verifies({{"password", password}}));
  EXPECT_TRUE(verifies({{"password", new_password}}));
  EXPECT_TRUE(verifies({{"recoveryKey", recovery_key}}));
}

// The fixture is signed in but holds no master key, so there is nothing to wrap and no reason to
// ask the service.
TEST_F(KeyOperations, ReWrappingNeedsTheUnlockedKeyBeforeAnyRequest) {
  expect_error(gateway.call("keys.new_recovery"), "locked", gw::texts::locked);
  expect_error(gateway.call("keys.change_password", {{"newPassword", password}}), "locked", gw::texts::locked);
  EXPECT_TRUE(gateway.cloud->sent.empty());
}

// A 401 passes the service's own message on and also ends the session in the running gateway, as
// the status call shows.
TEST_F(KeyOperations, UnauthorizedKeyFetchDropsTheSession) {
  gateway.cloud->error("GET /v1/keys", 401, "unauthorized", "登录已失效");
  expect_error(gateway.call("keys.unlock", {{"password", password}}), "unauthorized", "登录已失效");
  EXPECT_EQ(gateway.call("status").result->at("loggedIn"), false);
}

}  // namespace
