/*
 * Drives CloudClient against a scripted transport and checks both the requests it sends and how it
 * sorts answers into results and errors. The fake transport and the fixture share one state
 * object: a test queues an answer, calls the client and then looks at the recorded request. The
 * tests at the end need no client and cover header lookup and the encoding of path segments.
 */
#include <deque>

#include <gtest/gtest.h>

#include "quorvel_cloud/client.hpp"
#include "quorvel_cloud/texts.hpp"

namespace quorvel_cloud {
namespace {

// Records every request and answers from a queue.
class FakeHttp final : public Http {
 public:
  // Kept apart from the transport because the client takes ownership of the fake, and the test
  // still has to reach the requests and answers afterwards.
  struct Shared {
    std::vector<HttpRequest> requests;
    std::deque<std::expected<HttpResponse, std::string>> answers;
  };

  explicit FakeHttp(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  std::expected<HttpResponse, std::string> send(const HttpRequest& request) override {
    shared_->requests.push_back(request);
    // Calling front on an empty deque is undefined, so a test must queue one answer for each
    // request before making the call.
    auto answer = std::move(shared_->answers.front());
    shared_->answers.pop_front();
    return answer;
  }

 private:
  std::shared_ptr<Shared> shared_;
};

class CloudClientTest : public testing::Test {
 protected:
  CloudClientTest() : shared_(std::make_shared<FakeHttp::Shared>()), client_(std::make_unique<FakeHttp>(shared_)) {}

  void answer(std::uint16_t status, std::string body) {
    shared_->answers.push_back(HttpResponse{status, {{"Content-Type", "application/json"}}, std::move(body)});
  }
  void fail(std::string text) { shared_->answers.push_back(std::unexpected(std::move(text))); }
  // Needs at least one earlier request. The reference points into the vector and may dangle after
  // the next send.
  const HttpRequest& last() const { return shared_->requests.back(); }

  // Must stay declared before client_: members are initialised in declaration order, and the
  // client's transport is built from this pointer.
  std::shared_ptr<FakeHttp::Shared> shared_;
  CloudClient client_;
};

const CloudError protocol_error{"protocol", std::string(texts::protocol_error), nullptr};

TEST_F(CloudClientTest, AddsHeadersInOrderAndTheTokenOnlyWhenAsked) {
  client_.set_token("tk");
  answer(204, "");
  // With true as the third argument the token is left off although one is set, as the header list
  // below shows.
  ASSERT_TRUE(client_.send("POST", "/v1/auth/email/start", true, std::string(R"({"email":"a"})")));
  EXPECT_EQ(last().method, "POST");
  EXPECT_EQ(last().path, "/v1/auth/email/start");
  EXPECT_EQ(last().headers, (HttpHeaders{{"Accept", "application/json"}, {"Content-Type", "application/json"}}));
  EXPECT_TRUE(last().body.has_value());

  answer(200, "");
  ASSERT_TRUE(client_.no_content("POST", "/v1/auth/logout", std::nullopt));
  // Without a body there is no Content-Type, and the token follows Accept.
  EXPECT_EQ(last().headers, (HttpHeaders{{"Accept", "application/json"}, {"Authorization", "Bearer tk"}}));
  EXPECT_FALSE(last().body.has_value());

  client_.set_token(std::nullopt);
  answer(200, "");
  ASSERT_TRUE(client_.no_content("DELETE", "/v1/devices/d", std::nullopt));
  EXPECT_EQ(last().headers, (HttpHeaders{{"Accept", "application/json"}}));
}

TEST_F(CloudClientTest, AnySuccessStatusIsSuccessForIgnoredBodies) {
  for (std::uint16_t status : {200, 204, 299}) {
    // The body looks like a service error, but the status alone decides and the body is not
    // interpreted.
    answer(status, R"({"error":{"code":"x","message":"y"}})");
    EXPECT_TRUE(client_.no_content("DELETE", "/v1/spaces/s", std::nullopt)) << status;
  }
}

TEST_F(CloudClientTest, EmptySuccessIsAProtocolErrorWhereAMessageIsExpected) {
  answer(200, "");
  EXPECT_EQ(client_.get_keys().error(), protocol_error);
  // An error-shaped body under status 200 is not taken as a service error; it merely fails to be
  // the expected message.
  answer(200, R"({"error":{"code":"x","message":"y"}})");
  EXPECT_EQ(client_.list_spaces().error(), protocol_error);
}

TEST_F(CloudClientTest, FailureStatusesCarryTheServiceError) {
  answer(409, R"({"error":{"code":"version_conflict","message":"密钥已被其他设备修改","extra":1}})");
  EXPECT_EQ(client_.get_keys().error(), (CloudError{"version_conflict", "密钥已被其他设备修改", nullptr}));
  // Details are passed on unchanged whatever their JSON type: object, array, string or number.
  for (const char* details : {R"({"a":1})", "[1]", R"("s")", "3"}) {
    answer(402, std::string(R"({"error":{"code":"quota_exceeded","message":"m","details":)") + details + "}}");
    EXPECT_EQ(client_.list_spaces().error().details, nlohmann::json::parse(details)) << details;
  }
}

TEST_F(CloudClientTest, UnreadableFailuresAreProtocolErrors) {
  // Bodies that are empty, not JSON, not an object, lacking a member, mistyped, with a repeated
  // member or with trailing text all fall back to the same error. The 302 and 100 entries show
  // that statuses below 400 are treated as failures too.
  const std::pair<std::uint16_t, const char*> cases[] = {
      {500, ""},
      {502, "<html>Bad gateway</html>"},
      {400, R"("bad")"},
      {401, R"({"error":{"code":"unauthorized"}})"},
      {401, R"({"error":{"code":1,"message":"m"}})"},
      {404, R"({"error":{"code":"a","message":"m"},"error":{"code":"b","message":"m"}})"},
      {404, R"({"error":{"code":"a","message":"m"}} x)"},
      {302, ""},
      {100, R"({})"},
  };
  for (const auto& [status, body] : cases) {
    answer(status, body);
    EXPECT_EQ(client_.get_keys().error(), protocol_error) << status << " " << body;
  }
  // A redirect with a readable error body does yield the service's code, so the fallback depends
  // on the body, not on the status.
  answer(301, R"({"error":{"code":"moved","message":"m"}})");
  EXPECT_EQ(client_.get_keys().error().code, "moved");
}

TEST_F(CloudClientTest, TransportFailuresAreNetworkErrors) {
  fail("无法连接到同步服务（连接超时，错误 -1001）");
  const CloudError error = client_.get_keys().error();
  EXPECT_EQ(error.code, "network");
  EXPECT_EQ(error.message, texts::network_error);
  // The transport's own text goes into the details, while the message stays the fixed network
  // text.
  EXPECT_EQ(error.details, (nlohmann::json{{"transport", "无法连接到同步服务（连接超时，错误 -1001）"}}));
}

TEST_F(CloudClientTest, KeysAndSpacesUseTheirEndpoints) {
  const std::string envelope = R"({"version":3,"kdf":{"alg":"argon2id","memoryKiB":65536,"iterations":3,)"
                               R"("parallelism":1,"salt":"AAECAwQFBgcICQoLDA0ODw=="},"passwordWrapped":"AQ==",)"
                               R"("recoveryWrapped":"Ag==","updatedAt":"t"})";
  client_.set_token("tk");
  answer(200, envelope);
  ASSERT_EQ(client_.get_keys()->version, 3u);
  EXPECT_EQ(last().method, "GET");
  EXPECT_EQ(last().path, "/v1/keys");

  answer(200, envelope);
  api::PutKeysRequest put{3, api::Kdf{"argon2id", 65536, 3, 1, Bytes(16, 0)}, Bytes{1}, Bytes{2}};
  ASSERT_TRUE(client_.put_keys(put));
  EXPECT_EQ(last().method, "PUT");
  EXPECT_EQ(last().path, "/v1/keys");
  ASSERT_TRUE(last().body.has_value());
  // Comparing with encode is enough here, since this test is about method, path and the body being
  // passed through.
  EXPECT_EQ(*last().body, api::encode(put));

  answer(200, R"({"spaces":[]})");
  ASSERT_TRUE(client_.list_spaces()->spaces.empty());
  EXPECT_EQ(last().path, "/v1/spaces");
}

TEST(HttpResponse, HeaderLookupIgnoresAsciiCaseOnly) {
  const HttpResponse response{200, {{"X-Id", "1"}, {"x-id", "2"}, {"Content-Type", "a"}}, ""};
  // Two headers match when case is ignored, and the first one in the list wins.
  EXPECT_EQ(response.header("x-ID"), "1");
  EXPECT_EQ(response.header("content-type"), "a");
  EXPECT_FALSE(response.header("X-I").has_value());
  // Names are compared whole and untrimmed: the trailing space prevents a match, as the missing
  // letter does above.
  EXPECT_FALSE(response.header("Content-Type ").has_value());
}

TEST(Segment, EncodesEveryByteButTheUnreserved) {
  EXPECT_EQ(segment("Az09-._~"), "Az09-._~");
  // The slash is encoded as well, so an id that contains one stays a single path segment.
  EXPECT_EQ(segment("a b/c"), "a%20b%2Fc");
  // Encoding works on UTF-8 bytes, so this one character gives two escapes, in upper-case hex.
  EXPECT_EQ(segment("ü"), "%C3%BC");
  EXPECT_EQ(segment("%?#"), "%25%3F%23");
  EXPECT_EQ(segment(""), "");
}

}  // namespace
}  // namespace quorvel_cloud
