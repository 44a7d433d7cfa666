/*
 * Drives gateway operations through dispatch against in-memory fakes and checks the answer
 * together with its side effects: requests sent, stored session and key, and what a later status
 * reports. A test builds a Gateway, scripts cloud routes or key file contents, and only then makes
 * the call, because a route without a script answers 404. Replacing the state through sign_in
 * keeps the same cloud and files, so request logs and counters run on across it. Chinese texts are
 * compared literally and show that service and store messages reach the caller unchanged.
 */
#include <gtest/gtest.h>

#include "quorvel_sync/ipc/texts.hpp"
#include "quorvel_sync_gateway/dispatch.hpp"
#include "quorvel_sync_gateway/texts.hpp"
#include "support/fakes.hpp"

namespace gw = quorvel_sync_gateway;
namespace ipc = quorvel_sync::ipc;
using gateway_test::Gateway;
using gateway_test::login_answer;
using gateway_test::master_key_of;
using nlohmann::json;

namespace {

// The ASSERT lines return from this helper only, so the calling test carries on after a failure.
// They also guard the dereferences of error below, and a response that was unexpectedly ok is
// printed as its encoded line.
void expect_error(const ipc::Response& response, std::string_view code, std::string_view message) {
  ASSERT_FALSE(response.ok) << ipc::encode_line(response);
  ASSERT_TRUE(response.error.has_value());
  EXPECT_EQ(response.error->code, code);
  EXPECT_EQ(response.error->message, message);
}

// Goes through dispatch like a real request, so it shows the state as a client would see it.
// Without a result it returns null; indexing that null gives null members, so comparisons with
// true or false fail instead of crashing.
json status_of(Gateway& gateway) {
  auto response = gateway.call("status");
  EXPECT_TRUE(response.ok);
  return response.result.value_or(json());
}

TEST(Dispatch, OnlyExactNamesAreOperations) {
  Gateway gateway;
  for (const char* op : {"Status", " status", "status ", "STATUS", "records.Pull", ""}) {
    // Calls dispatch directly because Gateway::call always uses id 1; with 42 the test can tell
    // that even a refused operation echoes the caller's id.
    auto dispatched = gw::dispatch(*gateway.state, ipc::Request{42, op, json::object()});
    EXPECT_EQ(dispatched.response.id, 42u);
    expect_error(dispatched.response, "protocol", ipc::texts::communication_failed);
  }
}

TEST(Dispatch, ArgumentsAreReadOnlyByOperationsThatTakeThem) {
  Gateway gateway;
  // hello needs its argument object: null and an object without the protocol member get the same
  // protocol error. status takes no arguments, so null or an array in their place does no harm.
  expect_error(gateway.call("hello", nullptr), "protocol", ipc::texts::communication_failed);
  expect_error(gateway.call("hello", json::object()), "protocol", ipc::texts::communication_failed);
  EXPECT_TRUE(gateway.call("status", nullptr).ok);
  EXPECT_TRUE(gateway.call("status", json::array()).ok);
}

TEST(Dispatch, ShutdownAnswersEmptyAndStops) {
  Gateway gateway;
  auto dispatched = gw::dispatch(*gateway.state, ipc::Request{5, "shutdown", "anything"});
  EXPECT_TRUE(dispatched.shutdown);
  EXPECT_TRUE(dispatched.response.ok);
  EXPECT_EQ(dispatched.response.result, json::object());
  // The flag belongs to a single dispatch, not to the state: a status call on the same state after
  // shutdown comes back with it false.
  EXPECT_FALSE(gw::dispatch(*gateway.state, ipc::Request{6, "status", {}}).shutdown);
}

TEST(Hello, AnswersItsOwnProtocolWhateverWasAsked) {
  Gateway gateway;
  // The client asks for protocol 2 and still gets a successful answer naming 1, so comparing the
  // versions is left to the client.
  auto response = gateway.call("hello", {{"protocol", 2}});
  ASSERT_TRUE(response.ok);
  // Compares the whole encoded line, which pins key order, the absence of extra members and the
  // closing newline.
  EXPECT_EQ(ipc::encode_line(response), R"({"id":1,"ok":true,"result":{"protocol":1,"version":"0.5.0-beta.1"}})"
                                        "\n");
}

TEST(Status, FromMemoryWithSortedKeys) {
  Gateway gateway;
  // Signed out, the address and device are present as null rather than left out, so clients can
  // rely on all five members.
  EXPECT_EQ(ipc::encode_line(gateway.call("status")),
            R"({"id":1,"ok":true,"result":{"deviceId":null,"email":null,"hasKeyEnvelope":false,)"
            R"("loggedIn":false,"unlocked":false}})"
            "\n");
  gateway.sign_in("acct-1", master_key_of(7));
  auto status = status_of(gateway);
  EXPECT_EQ(status["loggedIn"], true);
  EXPECT_EQ(status["unlocked"], true);
  EXPECT_EQ(status["email"], "acct-1@example.com");
  // No request was sent and no transport was even created, so neither building a state nor asking
  // for status touches the network.
  EXPECT_TRUE(gateway.cloud->sent.empty());
  EXPECT_EQ(gateway.cloud->transports_made, 0);
}

TEST(Me, RefreshesDeviceAndEnvelopeFlagFromTheAccount) {
  Gateway gateway;
  gateway.sign_in("acct-1", master_key_of(7));
  // sign_in leaves the device empty, so a stored dev-old is needed here; otherwise the later check
  // for an empty device would pass without any refresh.
  ASSERT_TRUE(
      gateway.state->save_session(gw::Session{"acct-1@example.com", "acct-1", "token-acct-1", "dev-old", true}));
  // Leaves out sessionDeviceId and adds a member the gateway does not know. The result must show
  // the first as null and must not pass the second on.
  gateway.cloud->answer("GET /v1/me", 200,
                        json{{"id", "acct-1"},
                             {"email", "other@example.com"},
                             {"hasPassword", false},
                             {"hasKeyEnvelope", false},
                             {"storageUsedBytes", 123},
                             {"unknown", 1}});
  auto response = gateway.call("me");
  ASSERT_TRUE(response.ok);
  EXPECT_EQ(*response.result, (json{{"email", "other@example.com"},
                                    {"hasKeyEnvelope", false},
                                    {"hasPassword", false},
                                    {"id", "acct-1"},
                                    {"sessionDeviceId", nullptr},
                                    {"storageUsedBytes", 123}}));
  // A device missing from the account answer clears the stored one: dev-old becomes empty instead
  // of surviving the refresh.
  EXPECT_EQ(gateway.files->session->device_id, std::nullopt);
  EXPECT_FALSE(gateway.files->session->has_key_envelope);
  EXPECT_EQ(gateway.files->session->email, "acct-1@example.com");  // e-mail stays as signed in
  EXPECT_EQ(gateway.cloud->sent.at(0).header("Authorization"), "Bearer token-acct-1");
}

TEST(Me, UnauthorizedDropsTheSessionButKeepsTheKeyFile) {
  Gateway gateway;
  gateway.sign_in("acct-1", master_key_of(7));
  gateway.cloud->error("GET /v1/me", 401, "unauthorized", "登录已失效");
  // The first call carries the service's own code and text. The route still answers 401 for the
  // second call below, yet that one gets not_logged_in, because the session is already gone from
  // memory.
  expect_error(gateway.call("me"), "unauthorized", "登录已失效");
  EXPECT_FALSE(gateway.files->session.has_value());
  EXPECT_TRUE(gateway.files->master_key.has_value());
  EXPECT_EQ(status_of(gateway)["loggedIn"], false);
  expect_error(gateway.call("me"), "not_logged_in", gw::texts::not_logged_in);
}

// The account answer would change the device from null to dev-9 and the envelope flag from true to
// false. Since the save fails, status must still show null and true: memory may not run ahead of
// the stored session.
TEST(Me, SaveFailureKeepsTheOldSession) {
  Gateway gateway;
  gateway.sign_in("acct-1", std::nullopt);
  gateway.cloud->answer("GET /v1/me", 200,
                        json{{"id", "acct-1"},
                             {"email", "e"},
                             {"hasPassword", true},
                             {"hasKeyEnvelope", false},
                             {"sessionDeviceId", "dev-9"},
                             {"storageUsedBytes", 0}});
  gateway.files->fail_session_save = "无法保存同步密钥（permission denied）";
  expect_error(gateway.call("me"), "protocol", "无法保存同步密钥（permission denied）");
  EXPECT_EQ(status_of(gateway)["deviceId"], nullptr);
  EXPECT_EQ(status_of(gateway)["hasKeyEnvelope"], true);
}

// A 401 to this request says nothing about the session, since no token was sent with it. Only the
// refusal is reported and the user stays signed in, unlike a 401 to me.
TEST(AuthStart, SendsAnonymouslyAndNeverDropsTheSession) {
  Gateway gateway;
  gateway.sign_in("acct-1", master_key_of(7));
  gateway.cloud->error("POST /v1/auth/email/start", 401, "unauthorized", "x");
  expect_error(gateway.call("auth.start", {{"email", "a@b.c"}}), "unauthorized", "x");
  // This reference points into a vector that grows with each request, so it must not be used after
  // the next call.
  const auto& sent = gateway.cloud->sent.at(0);
  EXPECT_EQ(sent.header("Authorization"), std::nullopt);
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
  EXPECT_EQ(*sent.request.body, R"({"email":"a@b.c"})");
  EXPECT_EQ(status_of(gateway)["loggedIn"], true);

  // Scripting the same route again replaces the 401. A 204 has no body to parse, and the operation
  // answers an empty object.
  gateway.cloud->answer_text("POST /v1/auth/email/start", 204, "");
  auto ok = gateway.call("auth.start", {{"email", "a@b.c"}});
  ASSERT_TRUE(ok.ok);
  EXPECT_EQ(*ok.result, json::object());
}

TEST(SignIn, NeedsTheKeyStoreBeforeAnythingIsSent) {
  Gateway gateway(/*with_key_store=*/false);
  expect_error(gateway.call("auth.verify", {{"email", "a"}, {"code", "1"}}), "protocol", gw::texts::no_install_id);
  expect_error(gateway.call("auth.password", {{"email", "a"}, {"password", "p"}}), "protocol",
               gw::texts::no_install_id);
  // Both sign-in forms stop before the network, so a one-time code is not used up by a sign-in
  // whose session could not be stored.
  EXPECT_TRUE(gateway.cloud->sent.empty());
}

TEST(SignIn, ByCodeSavesTheSessionAndAnswersTheAccountAddress) {
  Gateway gateway;
  gateway.cloud->answer("POST /v1/auth/email/verify", 200, login_answer("acct-1", "Me@Example.com", false, "dev-1"));
  auto response = gateway.call("auth.verify", {{"email", "me@example.com"}, {"code", "123456"}});
  ASSERT_TRUE(response.ok);
  EXPECT_EQ(*response.result, (json{{"email", "Me@Example.com"}}));
  // Compared as text, so member order counts: email comes before code, whereas a default json
  // object would sort code first.
  EXPECT_EQ(*gateway.cloud->sent.at(0).request.body, R"({"email":"me@example.com","code":"123456"})");
  ASSERT_TRUE(gateway.files->session.has_value());
  EXPECT_EQ(*gateway.files->session,
            (gw::Session{"Me@Example.com", "acct-1", "token-acct-1", std::string("dev-1"), false}));
  auto status = status_of(gateway);
  EXPECT_EQ(status["loggedIn"], true);
  EXPECT_EQ(status["deviceId"], "dev-1");
  // Signing in does not unlock by itself: this account has no envelope and the key files hold no
  // key.
  EXPECT_EQ(status["unlocked"], false);
}

// Here a 401 refuses the code just typed, not the session already held, so both the stored session
// and the unlocked key stay.
TEST(SignIn, RefusedCodeKeepsTheExistingSession) {
  Gateway gateway;
  gateway.sign_in("acct-1", master_key_of(7));
  gateway.cloud->error("POST /v1/auth/email/verify", 401, "unauthorized", "验证码不正确");
  expect_error(gateway.call("auth.verify", {{"email", "a"}, {"code", "0"}}), "unauthorized", "验证码不正确");
  EXPECT_TRUE(gateway.files->session.has_value());
  EXPECT_EQ(status_of(gateway)["unlocked"], true);
}

TEST(SignIn, AnotherAccountClearsBothFilesFirst) {
  Gateway gateway;
  gateway.sign_in("acct-a", master_key_of(7));
  // Account B does have an envelope, so the locked status below can only come from A's key being
  // dropped, not from a missing envelope.
  gateway.cloud->answer("POST /v1/auth/password/login", 200, login_answer("acct-b", "b@example.com", true));
  ASSERT_TRUE(gateway.call("auth.password", {{"email", "b@example.com"}, {"password", "pw"}}).ok);
  EXPECT_EQ(gateway.files->session->account_id, "acct-b");
  EXPECT_FALSE(gateway.files->master_key.has_value());  // A's key is gone and never used for B
  EXPECT_EQ(status_of(gateway)["unlocked"], false);
}

TEST(SignIn, StoredKeyIsTakenOnlyForItsAccountWithAnEnvelope) {
  struct Case {
    const char* name;
    std::string key_account;
    bool has_key_envelope;
    bool unlocked;
  };
  // A stored key is used only when both conditions hold. With acct-1 signing in, a key stored for
  // acct-1 plus an envelope unlocks; without the envelope, or with a key stored for acct-2, the
  // state stays locked.
  for (const Case& c : {Case{"own_key", "acct-1", true, true}, Case{"no_envelope", "acct-1", false, false},
                        Case{"key_of_other_account", "acct-2", true, false}}) {
    Gateway gateway;
    // The key goes straight into the files without sign_in, so the state starts with no key in
    // memory and can become unlocked only by loading it.
    gateway.files->master_key = master_key_of(3);
    gateway.files->master_key_account = c.key_account;
    gateway.cloud->answer("POST /v1/auth/password/login", 200, login_answer("acct-1", "e", c.has_key_envelope));
    ASSERT_TRUE(gateway.call("auth.password", {{"email", "e"}, {"password", "p"}}).ok) << c.name;
    EXPECT_EQ(status_of(gateway)["unlocked"], c.unlocked) << c.name;
  }
}

TEST(SignIn, SameAccountWhileUnlockedKeepsTheKeyWithoutReadingTheFile) {
  Gateway gateway;
  gateway.sign_in("acct-1", master_key_of(7));
  gateway.cloud->answer("POST /v1/auth/password/login", 200, login_answer("acct-1", "e", true));
  ASSERT_TRUE(gateway.call("auth.password", {{"email", "e"}, {"password", "p"}}).ok);
  // sign_in hands the key to the state directly and loads nothing, so a count of zero shows that
  // the key in memory survived the second sign-in without a read.
  EXPECT_EQ(gateway.files->master_key_loads, 0);
  EXPECT_EQ(status_of(gateway)["unlocked"], true);
}

TEST(SignIn, UnreadableAnswerIsTheCloudProtocolError) {
  Gateway gateway;
  // A 200 with a token but no account part is not a sign-in: the answer is refused as a whole and
  // no session is stored.
  gateway.cloud->answer_text("POST /v1/auth/password/login", 200, R"({"token":"t"})");
  auto response = gateway.call("auth.password", {{"email", "e"}, {"password", "p"}});
  ASSERT_FALSE(response.ok);
  EXPECT_EQ(response.error->code, "protocol");
  EXPECT_FALSE(gateway.files->session.has_value());
}

TEST(Logout, ClearsEverythingEvenWhenTheServiceIsUnreachable) {
  Gateway gateway;
  gateway.sign_in("acct-1", master_key_of(7));
  // The sign-out request fails in transport, yet the operation succeeds and clears session and
  // key. The attempt is still logged, because the fake transport records a request before looking
  // up its answer.
  gateway.cloud->fail("POST /v1/auth/logout", "无法连接到同步服务（无法连接，错误 -1004）");
  auto response = gateway.call("auth.logout");
  ASSERT_TRUE(response.ok);
  EXPECT_EQ(*response.result, json::object());
  EXPECT_FALSE(gateway.files->session.has_value());
  EXPECT_FALSE(gateway.files->master_key.has_value());
  EXPECT_EQ(gateway.cloud->sent.at(0).header("Authorization"), "Bearer token-acct-1");
}

TEST(Logout, WithoutKeyStoreClearsMemoryAndReportsIt) {
  Gateway gateway(/*with_key_store=*/false);
  // A missing key store is reported as an error, unlike an unreachable service, which logout
  // tolerates.
  expect_error(gateway.call("auth.logout"), "protocol", gw::texts::no_install_id);
  EXPECT_TRUE(gateway.cloud->sent.empty());  // no session: nothing to sign out of at the service
}

TEST(AccountDelete, RefusalLeavesEverythingSuccessClearsIt) {
  Gateway gateway;
  expect_error(gateway.call("account.delete", {{"confirmEmail", "x"}}), "not_logged_in", gw::texts::not_logged_in);
  gateway.sign_in("acct-1", master_key_of(7));
  gateway.cloud->error("DELETE /v1/me", 400, "email_mismatch", "邮箱不一致");
  expect_error(gateway.call("account.delete", {{"confirmEmail", "wrong"}}), "email_mismatch", "邮箱不一致");
  EXPECT_TRUE(gateway.files->session.has_value());
  EXPECT_TRUE(gateway.files->master_key.has_value());
  // The first logged body holds "wrong", not the "x" of the opening call, which shows that the
  // call made while signed out never reached the service.
  EXPECT_EQ(*gateway.cloud->sent.at(0).request.body, R"({"confirmEmail":"wrong"})");

  gateway.cloud->answer_text("DELETE /v1/me", 204, "");
  ASSERT_TRUE(gateway.call("account.delete", {{"confirmEmail", "acct-1@example.com"}}).ok);
  EXPECT_FALSE(gateway.files->session.has_value());
  EXPECT_FALSE(gateway.files->master_key.has_value());
  EXPECT_EQ(status_of(gateway)["loggedIn"], false);
}

TEST(CloudClient, FactoryFailureIsANetworkAnswerWithItsText) {
  Gateway gateway;
  gateway.cloud->factory_failure = "同步服务地址无效";
  // No transport exists at this point, so nothing can be sent; the factory's text itself becomes
  // the message under the network code.
  expect_error(gateway.call("auth.start", {{"email", "a"}}), "network", "同步服务地址无效");
}

TEST(CloudClient, ServiceErrorsPassThroughWithDetails) {
  Gateway gateway;
  gateway.sign_in("acct-1", std::nullopt);
  gateway.cloud->answer("GET /v1/me", 507,
                        json{{"error", {{"code", "quota_exceeded"}, {"message", "空间已满"}, {"details", {1, 2}}}}});
  auto response = gateway.call("me");
  expect_error(response, "quota_exceeded", "空间已满");
  // The details are a plain array, [1,2], and come through as they were, so the gateway does not
  // require an object there.
  EXPECT_EQ(response.error->details, json({1, 2}));
  // With no HTTP answer there is no service code to pass on: the code becomes network, and the
  // transport's raw text is kept under details.transport.
  gateway.cloud->fail("GET /v1/me", "无法连接到同步服务（连接超时，错误 -1001）");
  auto network = gateway.call("me");
  ASSERT_FALSE(network.ok);
  EXPECT_EQ(network.error->code, "network");
  EXPECT_EQ(network.error->details, (json{{"transport", "无法连接到同步服务（连接超时，错误 -1001）"}}));
}

}  // namespace
