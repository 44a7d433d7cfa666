/*
 * Runs the device and space operations through a whole gateway whose cloud and key files are
 * fakes. A test sets the answer for a method and path, calls an operation by name, then checks the
 * response, the requests the fake recorded and the session left behind. The fixture starts signed
 * in and unlocked as "acct-1", and device names are sealed and opened with the same key the
 * gateway holds.
 */
#include <gtest/gtest.h>

#include "quorvel_cloud/base64.hpp"
#include "quorvel_cloud/crypto.hpp"
#include "quorvel_sync/ipc/messages.hpp"
#include "quorvel_sync_gateway/texts.hpp"
#include "support/fakes.hpp"

namespace crypto = quorvel_cloud::crypto;
namespace gw = quorvel_sync_gateway;
namespace ipc = quorvel_sync::ipc;
using gateway_test::Gateway;
using gateway_test::master_key_of;
using nlohmann::json;

namespace {

// The ASSERT leaves just this helper, not the calling test; it keeps response.error from being
// dereferenced on a successful response.
void expect_error(const ipc::Response& response, std::string_view code, std::string_view message) {
  ASSERT_FALSE(response.ok) << ipc::encode_line(response);
  EXPECT_EQ(response.error->code, code);
  EXPECT_EQ(response.error->message, message);
}

// The account id takes part in the sealing, so a name sealed for another account cannot be opened
// by this one even with the same key. The list test relies on that.
std::string sealed_name(std::uint8_t key_fill, const std::string& account_id, const std::string& name) {
  auto sealed = crypto::encrypt_device_name(master_key_of(key_fill), account_id, name);
  return quorvel_cloud::encode_base64(*sealed);
}

json device(const std::string& id, const std::string& name_ciphertext) {
  return json{{"id", id},
              {"platform", "macos"},
              {"nameCiphertext", name_ciphertext},
              {"createdAt", "2026-01-01T00:00:00Z"},
              {"current", false}};
}

// Without a device id the key is left out altogether, not sent as null. The record count lets a
// test tell apart two spaces of the same device.
json space(const std::string& id, std::optional<std::string> device_id, std::uint64_t records) {
  json out{{"id", id},    {"kind", "device"},
           {"seq", 1},    {"recordCount", records},
           {"bytes", 10}, {"updatedAt", "2026-01-01T00:00:00Z"}};
  if (device_id) out["deviceId"] = *device_id;
  return out;
}

class DeviceOperations : public testing::Test {
 protected:
  // The tests start unlocked with this key, so a name sealed with fill 7 for "acct-1" is readable.
  void SetUp() override { gateway.sign_in("acct-1", master_key_of(7)); }
  Gateway gateway;
};

TEST_F(DeviceOperations, RegisterSealsTheNameAndSendsOnlyTheInstallHash) {
  gateway.cloud->answer("POST /v1/devices", 200,
                        json{{"device", device("dev-1", "AQ==")},
                             {"space", space("sp-1", "dev-1", 0)},
                             {"me",
                              {{"id", "acct-1"},
                               {"email", "e"},
                               {"hasPassword", true},
                               {"hasKeyEnvelope", true},
                               {"storageUsedBytes", 0}}}});
  auto response = gateway.call("device.register", {{"name", "我的 Mac"}, {"installId", "install-abc"}});
  ASSERT_TRUE(response.ok) << ipc::encode_line(response);
  EXPECT_EQ(*response.result, (json{{"deviceId", "dev-1"}, {"spaceId", "sp-1"}}));
  // The "me" part of the answer carries no session device id, so this value has to come from the
  // registered device.
  EXPECT_EQ(gateway.files->session->device_id, "dev-1");

  const auto& sent = *gateway.cloud->to("POST /v1/devices").at(0);
  const json body = sent.body();
  EXPECT_EQ(body["platform"], "macos");
  EXPECT_EQ(body["installIdHash"], crypto::install_id_hash("install-abc"));
  // Searches the whole request text, so the plain install id or name would be noticed in any
  // field.
  EXPECT_EQ(sent.request.body->find("install-abc"), std::string::npos);
  EXPECT_EQ(sent.request.body->find("我的 Mac"), std::string::npos);
  auto name = crypto::decrypt_device_name(master_key_of(7), "acct-1",
                                          *quorvel_cloud::decode_base64(body["nameCiphertext"].get<std::string>()));
  // value_or("") turns a failed decryption into a plain mismatch.
  EXPECT_EQ(name.value_or(""), "我的 Mac");
}

// The limit counts characters, not bytes: 64 of these take 192 bytes in UTF-8 and are still
// accepted.
TEST_F(DeviceOperations, NameLengthIsCheckedBeforeSending) {
  std::string sixty_four;
  for (int i = 0; i < 64; ++i) sixty_four += "机";
  // The refusal serves as a marker: seeing this code shows that the 64-character name passed the
  // local check and reached the service.
  gateway.cloud->error("POST /v1/devices", 403, "device_limit_reached", "设备太多");
  expect_error(gateway.call("device.register", {{"name", sixty_four}, {"installId", "i"}}), "device_limit_reached",
               "设备太多");
  expect_error(gateway.call("device.register", {{"name", sixty_four + "机"}, {"installId", "i"}}), "protocol",
               "设备名最多 64 个字符");
  expect_error(gateway.call("device.rename", {{"deviceId", "d"}, {"name", sixty_four + "x"}}), "protocol",
               "设备名最多 64 个字符");
  // Just the first call sent a request; both names that were too long stopped before the cloud.
  EXPECT_EQ(gateway.cloud->sent.size(), 1u);
}

// The space in the id must be escaped in the path. Of the three spaces, "sp-x" has no device and
// is passed over, and "sp-2" is chosen over "sp-3" because it comes first.
TEST_F(DeviceOperations, AttachFindsTheDevicesSpace) {
  gateway.cloud->answer("POST /v1/devices/dev%202/attach", 200, device("dev 2", "AQ=="));
  gateway.cloud->answer(
      "GET /v1/spaces", 200,
      json{{"spaces", {space("sp-x", std::nullopt, 1), space("sp-2", "dev 2", 3), space("sp-3", "dev 2", 4)}}});
  auto response = gateway.call("device.attach", {{"deviceId", "dev 2"}, {"installId", "i"}});
  ASSERT_TRUE(response.ok) << ipc::encode_line(response);
  EXPECT_EQ(*response.result, (json{{"deviceId", "dev 2"}, {"spaceId", "sp-2"}}));
  // An exact comparison, so it also shows that no takeover field is sent unless the caller asks
  // for it.
  EXPECT_EQ(*gateway.cloud->sent.at(0).request.body, R"({"installIdHash":")" + crypto::install_id_hash("i") + R"("})");

  ASSERT_TRUE(gateway.call("device.attach", {{"deviceId", "dev 2"}, {"installId", "i"}, {"takeover", true}}).ok);
  EXPECT_EQ(gateway.cloud->to("POST /v1/devices/dev%202/attach").back()->body()["takeover"], true);
}

// The device id is saved before the space is looked up, so the session keeps it although the call
// ends in an error.
TEST_F(DeviceOperations, AttachWithoutSpaceStillKeepsTheDevice) {
  gateway.cloud->answer("POST /v1/devices/dev-2/attach", 200, device("dev-2", "AQ=="));
  gateway.cloud->answer("GET /v1/spaces", 200, json{{"spaces", json::array()}});
  expect_error(gateway.call("device.attach", {{"deviceId", "dev-2"}, {"installId", "i"}}), "protocol",
               gw::texts::device_space_missing);
  EXPECT_EQ(gateway.files->session->device_id, "dev-2");
}

// The first device is readable and has two spaces, of which the first counts: 12 records, not 99.
// The second was sealed for another account and has no space, so it gets the substitute name and a
// count of 0. The ids arrive as b, a, c and must not be sorted.
TEST_F(DeviceOperations, ListDecryptsNamesAndJoinsSpacesInServiceOrder) {
  json removed = device("dev-c", sealed_name(7, "acct-1", "旧电脑"));
  removed["removedAt"] = "2026-02-01T00:00:00Z";
  gateway.cloud->answer("GET /v1/devices", 200,
                        json{{"devices",
                              {device("dev-b", sealed_name(7, "acct-1", "Office")),
                               device("dev-a", sealed_name(7, "acct-other", "Foreign")), removed}}});
  gateway.cloud->answer("GET /v1/spaces", 200,
                        json{{"spaces", {space("sp-b", "dev-b", 12), space("sp-b2", "dev-b", 99)}}});
  auto response = gateway.call("device.list", nullptr);
  ASSERT_TRUE(response.ok) << ipc::encode_line(response);
  auto list = ipc::DeviceListResult::read(*response.result);
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->devices.size(), 3u);
  EXPECT_EQ(list->devices[0].id, "dev-b");
  EXPECT_EQ(list->devices[0].name, "Office");
  EXPECT_EQ(list->devices[0].space_id, "sp-b");
  EXPECT_EQ(list->devices[0].record_count, 12u);
  EXPECT_EQ(list->devices[1].name, gw::texts::unreadable_device_name);
  EXPECT_EQ(list->devices[1].space_id, std::nullopt);
  EXPECT_EQ(list->devices[1].record_count, 0u);
  EXPECT_EQ(list->devices[2].removed_at, "2026-02-01T00:00:00Z");
}

TEST_F(DeviceOperations, RenameSendsTheSealedNameAndNeedsADeviceBack) {
  gateway.cloud->answer("PATCH /v1/devices/dev-1", 200, device("dev-1", "AQ=="));
  auto response = gateway.call("device.rename", {{"deviceId", "dev-1"}, {"name", "书房"}});
  ASSERT_TRUE(response.ok) << ipc::encode_line(response);
  EXPECT_EQ(*response.result, json::object());
  const json body = gateway.cloud->sent.at(0).body();
  // The sealed name is the only field sent.
  ASSERT_EQ(body.size(), 1u);
  auto name = crypto::decrypt_device_name(master_key_of(7), "acct-1",
                                          *quorvel_cloud::decode_base64(body["nameCiphertext"].get<std::string>()));
  EXPECT_EQ(name.value_or(""), "书房");

  // Replaces the earlier answer with an object that is no device. The call must fail with
  // "protocol", yet an unreadable answer must not sign the user out.
  gateway.cloud->answer("PATCH /v1/devices/dev-1", 200, json::object());
  auto unreadable = gateway.call("device.rename", {{"deviceId", "dev-1"}, {"name", "书房"}});
  ASSERT_FALSE(unreadable.ok);
  EXPECT_EQ(unreadable.error->code, "protocol");
  EXPECT_TRUE(gateway.state->session().has_value());
}

TEST_F(DeviceOperations, RemovingTheOwnDeviceSignsOutOnlyAfterTheServiceAccepted) {
  // Gives the session a device id, so that the gateway can tell its own device from others.
  ASSERT_TRUE(gateway.state->save_session(gw::Session{"e", "acct-1", "token-acct-1", "dev-own", true}));
  gateway.cloud->error("DELETE /v1/devices/dev-own", 500, "server_error", "服务出错");
  expect_error(gateway.call("device.remove", {{"deviceId", "dev-own"}}), "server_error", "服务出错");
  EXPECT_TRUE(gateway.state->session().has_value());

  // Removing some other device succeeds without ending the session.
  gateway.cloud->answer_text("DELETE /v1/devices/dev-other", 204, "");
  ASSERT_TRUE(gateway.call("device.remove", {{"deviceId", "dev-other"}}).ok);
  EXPECT_TRUE(gateway.state->session().has_value());

  gateway.cloud->answer_text("DELETE /v1/devices/dev-own", 204, "");
  ASSERT_TRUE(gateway.call("device.remove", {{"deviceId", "dev-own"}}).ok);
  EXPECT_FALSE(gateway.state->session().has_value());
  EXPECT_FALSE(gateway.files->session.has_value());
  // The session is gone from memory and from the store, but the stored master key stays, unlike
  // after a full sign-out.
  EXPECT_TRUE(gateway.files->master_key.has_value());
}

// Listing, renaming and attaching need the master key, while deleting a space or removing a device
// needs just a session. The slash in "sp/1" must be escaped to stay within one path segment.
TEST_F(DeviceOperations, NeedsPerOperation) {
  gateway.sign_in("acct-1", std::nullopt);  // signed in, locked
  expect_error(gateway.call("device.list"), "locked", gw::texts::locked);
  expect_error(gateway.call("device.rename", {{"deviceId", "d"}, {"name", "n"}}), "locked", gw::texts::locked);
  expect_error(gateway.call("device.attach", {{"deviceId", "d"}, {"installId", "i"}}), "locked", gw::texts::locked);
  gateway.cloud->answer_text("DELETE /v1/spaces/sp%2F1", 204, "");
  EXPECT_TRUE(gateway.call("space.delete", {{"spaceId", "sp/1"}}).ok);
  gateway.cloud->answer_text("DELETE /v1/devices/d", 204, "");
  EXPECT_TRUE(gateway.call("device.remove", {{"deviceId", "d"}}).ok);

  // A second gateway that never signed in: registering reports the missing session, not the
  // missing key.
  Gateway signed_out;
  expect_error(signed_out.call("device.register", {{"name", "n"}, {"installId", "i"}}), "not_logged_in",
               gw::texts::not_logged_in);
  expect_error(signed_out.call("space.delete", {{"spaceId", "s"}}), "not_logged_in", gw::texts::not_logged_in);
}

TEST_F(DeviceOperations, UnauthorizedListDropsTheSession) {
  gateway.cloud->error("GET /v1/devices", 401, "unauthorized", "登录已失效");
  expect_error(gateway.call("device.list"), "unauthorized", "登录已失效");
  // status answers from memory, so this shows that the 401 ended the session there.
  EXPECT_EQ(gateway.call("status").result->at("loggedIn"), false);
}

}  // namespace
