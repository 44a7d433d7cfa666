/*
 * Runs record, snapshot and trash requests through a gateway whose cloud is a fake, with real
 * encryption on both sides. The tests play the other devices: sealed makes the ciphertexts the
 * cloud returns, and opened decrypts what the gateway sent, both with the master key the fixture
 * signs in with. Answers are registered under method and path, with the query for pulls, so they
 * also pin how the gateway builds its URLs. Tests that need a locked or signed-out gateway sign in
 * again without a key or create a second one.
 */
#include <gtest/gtest.h>

#include "quorvel_cloud/base64.hpp"
#include "quorvel_cloud/crypto.hpp"
#include "quorvel_cloud/texts.hpp"
#include "quorvel_sync/ipc/messages.hpp"
#include "quorvel_sync/ipc/texts.hpp"
#include "quorvel_sync_gateway/texts.hpp"
#include "support/fakes.hpp"

namespace crypto = quorvel_cloud::crypto;
namespace gw = quorvel_sync_gateway;
namespace ipc = quorvel_sync::ipc;
using gateway_test::Gateway;
using gateway_test::master_key_of;
using nlohmann::json;

namespace {

// Compares the exact message as well as the code, since several different refusals share the code
// "protocol".
void expect_error(const ipc::Response& response, std::string_view code, std::string_view message) {
  ASSERT_FALSE(response.ok) << ipc::encode_line(response);
  EXPECT_EQ(response.error->code, code);
  EXPECT_EQ(response.error->message, message);
}

// Key 7 must match the one in SetUp. The space and record ids are bound into the ciphertext, so
// passing other ids here makes a blob that cannot be opened where the test places it. The body is
// taken as raw bytes and need not be valid text.
std::string sealed(const std::string& space_id, const std::string& record_id, std::string_view body) {
  auto blob = crypto::encrypt_record(master_key_of(7), space_id, record_id,
                                     {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
  return quorvel_cloud::encode_base64(*blob);
}

// Gives a marker text instead of failing outright, so a comparison with the expected body shows
// what went wrong.
std::string opened(const std::string& space_id, const std::string& record_id, const std::string& base64) {
  auto plain = crypto::decrypt_record(master_key_of(7), space_id, record_id, *quorvel_cloud::decode_base64(base64));
  return plain ? std::string(plain->view()) : "<does not open>";
}

// The ciphertext is a json value so that null can be passed for a record without one; rev also
// serves as seq.
json record(const std::string& id, std::uint64_t rev, json ciphertext, bool deleted) {
  return json{{"recordId", id},           {"rev", rev},         {"seq", rev},
              {"ciphertext", ciphertext}, {"deleted", deleted}, {"updatedAt", "t"}};
}

// Deletions need no body, so any number of valid changes can be made without sealing: a count of 2
// gives r0 and r1.
json push_args(std::size_t count) {
  json changes = json::array();
  for (std::size_t i = 0; i < count; ++i) {
    changes.push_back({{"recordId", "r" + std::to_string(i)}, {"baseRev", 0}, {"deleted", true}, {"body", nullptr}});
  }
  return json{{"spaceId", "sp"}, {"changes", changes}};
}

class RecordOperations : public testing::Test {
 protected:
  // Signed in and unlocked, which is what pulling and pushing need.
  void SetUp() override { gateway.sign_in("acct-1", master_key_of(7)); }
  Gateway gateway;
};

// A limit outside 1 to 1000 is moved to the nearest bound and not refused: 0 is sent as 1, and
// 5000 as 1000.
TEST_F(RecordOperations, PullDecryptsAndClampsTheLimit) {
  const std::string body = R"({"v":1,"type":"command"})";
  // The space in "sp 1" has to reach the service as %20.
  const std::string page = "/v1/spaces/sp%201/records?since=";
  // The since value is the largest signed 64-bit integer, 2^63 - 1, which must pass through
  // without loss.
  gateway.cloud->answer("GET " + page + "9223372036854775807&limit=1", 200,
                        json{{"records",
                              {record("r1", 3, sealed("sp 1", "r1", body), false),
                               record("r2", 4, sealed("sp 1", "r2", body), true), record("r3", 5, nullptr, false)}},
                             {"nextSince", 40},
                             {"hasMore", true},
                             {"spaceSeq", 41}});
  auto response = gateway.call("records.pull", {{"spaceId", "sp 1"}, {"since", 9223372036854775807ULL}, {"limit", 0}});
  ASSERT_TRUE(response.ok) << ipc::encode_line(response);
  auto result = ipc::RecordsPullResult::read(*response.result);
  ASSERT_TRUE(result.has_value());
  ASSERT_EQ(result->records.size(), 3u);
  EXPECT_EQ(result->records[0], (ipc::PulledRecord{"r1", 3, false, body}));
  EXPECT_EQ(result->records[1], (ipc::PulledRecord{"r2", 4, true, std::nullopt}));  // deleted: not opened
  // A record without ciphertext is no error even when it is not marked deleted; it just has no
  // body.
  EXPECT_EQ(result->records[2], (ipc::PulledRecord{"r3", 5, false, std::nullopt}));
  EXPECT_EQ(result->next_since, 40u);
  EXPECT_TRUE(result->has_more);

  gateway.cloud->answer("GET " + page + "0&limit=1000", 200,
                        json{{"records", json::array()}, {"nextSince", 0}, {"hasMore", false}, {"spaceSeq", 0}});
  EXPECT_TRUE(gateway.call("records.pull", {{"spaceId", "sp 1"}, {"since", 0}, {"limit", 5000}}).ok);
}

// A page is all or nothing: r1 opens in the first answer, yet the caller gets an error and no
// records. Skipping the bad one would let the caller move on to nextSince without knowing of it.
TEST_F(RecordOperations, OneUnreadableRecordFailsTheWholePage) {
  const std::string path = "GET /v1/spaces/sp/records?since=0&limit=10";
  // Sealed for another record: the associated data binds each body to its place.
  gateway.cloud->answer(
      path, 200,
      json{{"records",
            {record("r1", 1, sealed("sp", "r1", "a"), false), record("r2", 1, sealed("sp", "r1", "b"), false)}},
           {"nextSince", 2},
           {"hasMore", false},
           {"spaceSeq", 2}});
  expect_error(gateway.call("records.pull", {{"spaceId", "sp"}, {"since", 0}, {"limit", 10}}), "protocol",
               quorvel_cloud::texts::cannot_decrypt);
  // This body opens correctly, but its bytes are not valid UTF-8 and could not be carried in a
  // JSON string, hence a message of its own.
  gateway.cloud->answer(path, 200,
                        json{{"records", {record("r1", 1, sealed("sp", "r1", "\xff\xfe"), false)}},
                             {"nextSince", 2},
                             {"hasMore", false},
                             {"spaceSeq", 2}});
  expect_error(gateway.call("records.pull", {{"spaceId", "sp"}, {"since", 0}, {"limit", 10}}), "protocol",
               gw::texts::record_not_text);
}

// The service may answer in any order, so outcomes are matched by record id and then listed in the
// order of the request.
TEST_F(RecordOperations, PushSealsBodiesAndMapsOutcomesInRequestOrder) {
  // The record a appears twice, and b is a deletion with a negative baseRev and a body it does not
  // need.
  const json args{{"spaceId", "sp"},
                  {"changes",
                   {{{"recordId", "a"}, {"baseRev", 2}, {"deleted", false}, {"body", "body-a"}},
                    {{"recordId", "b"}, {"baseRev", -5}, {"deleted", true}, {"body", "ignored"}},
                    {{"recordId", "c"}, {"baseRev", 1}, {"deleted", false}, {"body", "body-c"}},
                    {{"recordId", "a"}, {"baseRev", 3}, {"deleted", false}, {"body", "again"}}}}};
  // The answer is deliberately untidy: c comes before a, zz was never sent, and c is listed both
  // as applied and as a conflict.
  gateway.cloud->answer("POST /v1/spaces/sp/records", 200,
                        json{{"applied",
                              {{{"recordId", "c"}, {"rev", 9}, {"seq", 1}},
                               {{"recordId", "a"}, {"rev", 3}, {"seq", 2}},
                               {{"recordId", "zz"}, {"rev", 1}, {"seq", 3}}}},
                             {"conflicts",
                              {{{"recordId", "b"}, {"currentRev", 7}, {"ciphertext", nullptr}, {"deleted", false}},
                               {{"recordId", "c"}, {"currentRev", 8}, {"ciphertext", nullptr}, {"deleted", false}}}},
                             {"spaceSeq", 3}});
  auto response = gateway.call("records.push", args);
  ASSERT_TRUE(response.ok) << ipc::encode_line(response);
  auto result = ipc::RecordsPushResult::read(*response.result);
  ASSERT_TRUE(result.has_value());
  // One outcome for each change sent; zz gets none.
  ASSERT_EQ(result->results.size(), 4u);
  EXPECT_EQ(result->results[0], (ipc::PushOutcome{"a", true, 3, false, std::nullopt}));
  // A conflict has rev 0 and carries the service's revision, 7, in currentRev.
  EXPECT_EQ(result->results[1], (ipc::PushOutcome{"b", false, 0, true, 7}));
  EXPECT_EQ(result->results[2], (ipc::PushOutcome{"c", true, 9, false, std::nullopt}));  // applied wins
  // The second change to a finds the same applied entry as the first, so both report rev 3.
  EXPECT_EQ(result->results[3], (ipc::PushOutcome{"a", true, 3, false, std::nullopt}));

  const json sent = gateway.cloud->sent.at(0).body();
  const auto& changes = sent["changes"];
  // Both changes to a are sent; repeated ids are not merged.
  ASSERT_EQ(changes.size(), 4u);
  EXPECT_EQ(opened("sp", "a", changes[0]["ciphertext"]), "body-a");
  // The baseRev of -5 is raised to 0, and the deletion goes out with a null ciphertext, its body
  // dropped.
  EXPECT_EQ(changes[1], (json{{"recordId", "b"}, {"baseRev", 0}, {"ciphertext", nullptr}, {"deleted", true}}));
  EXPECT_EQ(opened("sp", "c", changes[2]["ciphertext"]), "body-c");
  // The service only ever sees ciphertext.
  EXPECT_EQ(gateway.cloud->sent.at(0).request.body->find("body-"), std::string::npos);
}

// A change the service lists neither as applied nor as a conflict is reported with both ok and
// conflict false, so it cannot be mistaken for either.
TEST_F(RecordOperations, PushOfAnUnacknowledgedChange) {
  gateway.cloud->answer("POST /v1/spaces/sp/records", 200,
                        json{{"applied", json::array()}, {"conflicts", json::array()}, {"spaceSeq", 0}});
  auto response = gateway.call("records.push", push_args(1));
  ASSERT_TRUE(response.ok);
  EXPECT_EQ(response.result->at("results")[0],
            (json{{"conflict", false}, {"currentRev", nullptr}, {"ok", false}, {"recordId", "r0"}, {"rev", 0}}));
  // An empty push is still sent: the last recorded request has an empty list of changes.
  auto empty = gateway.call("records.push", push_args(0));
  ASSERT_TRUE(empty.ok);
  EXPECT_EQ(*empty.result, (json{{"results", json::array()}}));
  EXPECT_EQ(gateway.cloud->sent.back().body(), (json{{"changes", json::array()}}));
}

// One malformed change stops the whole batch, so the valid changes around it are not sent either.
TEST_F(RecordOperations, PushLimitAndMalformedChangesSendNothing) {
  Gateway signed_out;
  // The size is checked before the session: 501 changes get the limit message even when signed
  // out, while 500 pass that check and fail on the missing sign-in.
  expect_error(signed_out.call("records.push", push_args(501)), "protocol", "一次最多上传 500 条记录");
  expect_error(signed_out.call("records.push", push_args(500)), "not_logged_in", gw::texts::not_logged_in);

  json args = push_args(5);
  // No longer a deletion, but its body is still null, so there is nothing to seal.
  args["changes"][2]["deleted"] = false;
  expect_error(gateway.call("records.push", args), "protocol", ipc::texts::communication_failed);
  args = push_args(5);
  // Everything but the record id is in order here: an id containing "|" cannot be sealed.
  args["changes"][3] = {{"recordId", "b|c"}, {"baseRev", 0}, {"deleted", false}, {"body", "{}"}};
  expect_error(gateway.call("records.push", args), "protocol", ipc::texts::communication_failed);
  EXPECT_TRUE(gateway.cloud->sent.empty());
}

// A listing has no ciphertext in it, so it works without the master key; the contents of a
// snapshot or of the trash do not.
TEST_F(RecordOperations, SnapshotsListWhileLockedGetNeedsTheKey) {
  gateway.sign_in("acct-1", std::nullopt);
  gateway.cloud->answer(
      "GET /v1/spaces/sp/snapshots", 200,
      json{
          {"snapshots",
           {{{"id", "s2"}, {"day", "2026-12-20"}, {"seq", 5}, {"recordCount", 4}, {"bytes", 1}, {"createdAt", "t"}},
            {{"id", "s1"}, {"day", "2026-12-19"}, {"seq", 3}, {"recordCount", 2}, {"bytes", 1}, {"createdAt", "t"}}}}});
  auto response = gateway.call("snapshots.list", {{"spaceId", "sp"}});
  ASSERT_TRUE(response.ok);
  // Only three fields are passed on, and the order of the service is kept.
  EXPECT_EQ(*response.result, (json{{"snapshots",
                                     {{{"day", "2026-12-20"}, {"id", "s2"}, {"recordCount", 4}},
                                      {{"day", "2026-12-19"}, {"id", "s1"}, {"recordCount", 2}}}}}));
  expect_error(gateway.call("snapshots.get", {{"spaceId", "sp"}, {"snapshotId", "s1"}}), "locked", gw::texts::locked);
  expect_error(gateway.call("trash.list", {{"spaceId", "sp"}}), "locked", gw::texts::locked);
}

// Reading a snapshot fails as a whole if one record cannot be opened, whereas the trash still
// lists such a record with a null body.
TEST_F(RecordOperations, SnapshotGetFailsOnAnyBadRecordTrashListsItWithoutBody) {
  const json meta{{"id", "s1"}, {"day", "d"}, {"seq", 1}, {"recordCount", 2}, {"bytes", 1}, {"createdAt", "t"}};
  // The "#" of the id must be sent as %23, since a bare one would start a URL fragment and cut the
  // path short.
  gateway.cloud->answer("GET /v1/spaces/sp/snapshots/s%231", 200,
                        json{{"snapshot", meta},
                             {"records", {{{"recordId", "r1"}, {"rev", 2}, {"ciphertext", sealed("sp", "r1", "x")}}}}});
  auto good = gateway.call("snapshots.get", {{"spaceId", "sp"}, {"snapshotId", "s#1"}});
  ASSERT_TRUE(good.ok) << ipc::encode_line(good);
  EXPECT_EQ(*good.result, (json{{"records", {{{"body", "x"}, {"recordId", "r1"}, {"rev", 2}}}}}));

  // The same record id sealed for another space: the space is bound into the ciphertext too, so it
  // does not open.
  gateway.cloud->answer(
      "GET /v1/spaces/sp/snapshots/s%231", 200,
      json{{"snapshot", meta},
           {"records", {{{"recordId", "r1"}, {"rev", 2}, {"ciphertext", sealed("other", "r1", "x")}}}}});
  expect_error(gateway.call("snapshots.get", {{"spaceId", "sp"}, {"snapshotId", "s#1"}}), "protocol",
               quorvel_cloud::texts::cannot_decrypt);

  // The unreadable r1 comes first, which shows that the listing goes on to r2 after it.
  gateway.cloud->answer(
      "GET /v1/spaces/sp/trash", 200,
      json{{"records",
            {{{"recordId", "r1"}, {"rev", 2}, {"ciphertext", sealed("other", "r1", "x")}, {"deletedAt", "t1"}},
             {{"recordId", "r2"}, {"rev", 3}, {"ciphertext", sealed("sp", "r2", "y")}, {"deletedAt", "t2"}}}}});
  auto trash = gateway.call("trash.list", {{"spaceId", "sp"}});
  ASSERT_TRUE(trash.ok);
  EXPECT_EQ(trash.result->at("records")[0]["body"], nullptr);
  EXPECT_EQ(trash.result->at("records")[1]["body"], "y");
}

// The 401 ends the session, so the pull that follows is refused as not_logged_in even though its
// arguments are valid.
TEST_F(RecordOperations, UnauthorizedLeavesTheHelperSignedOut) {
  gateway.cloud->error("GET /v1/spaces/sp/trash", 401, "unauthorized", "登录已失效");
  expect_error(gateway.call("trash.list", {{"spaceId", "sp"}}), "unauthorized", "登录已失效");
  expect_error(gateway.call("records.pull", {{"spaceId", "sp"}, {"since", 0}, {"limit", 1}}), "not_logged_in",
               gw::texts::not_logged_in);
}

// In turn: the limit is missing, since is negative, limit is 2^32 and so one more than 32 unsigned
// bits hold, and there are no arguments at all. Moving a limit into range happens only after
// decoding, so a value that does not fit is refused and not lowered to 1000.
TEST_F(RecordOperations, ArgumentsThatDoNotDecodeChangeNothing) {
  for (const json& args : {json{{"spaceId", "s"}, {"since", 0}}, json{{"spaceId", "s"}, {"since", -1}, {"limit", 1}},
                           json{{"spaceId", "s"}, {"since", 0}, {"limit", 4294967296LL}}, json(nullptr)}) {
    expect_error(gateway.call("records.pull", args), "protocol", ipc::texts::communication_failed);
  }
  EXPECT_TRUE(gateway.cloud->sent.empty());
}

}  // namespace
