/*
 * Sends real requests through UrlSessionHttp to servers on the loopback interface and checks both
 * what arrives there and what comes back. The fixture's handlers append to a shared list under a
 * mutex, because they run on server threads, and tests read a copy of it after sending. Further
 * tests use servers of their own to provoke size, connection, TLS and timeout failures, and
 * compare the complete user-visible text. The last test skips the network and feeds curl codes
 * straight into the classification.
 */
#include "quorvel_mac_sync/url_session_http.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "quorvel_mac_sync/texts.hpp"
#include "support/loopback_server.hpp"
#include "support/temp_dir.hpp"
#include "support/test_certificate.hpp"
#include "transport_failure.hpp"

namespace quorvel_mac_sync {
namespace {

using quorvel_cloud::HttpRequest;
using testing::LoopbackServer;
using testing::RawReplyServer;

struct SeenRequest {
  std::string method;
  std::string path;
  httplib::Headers headers;
  std::string body;
};

// A server that records every request and answers 200 with a fixed body.
class TransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto record = [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      // target keeps the query string, so "/v1/keys?since=1" is recorded whole.
      seen_.push_back({request.method, request.target, request.headers, request.body});
      response.set_header("X-First", "one");
      // Set on every recorded answer as bait: a transport with a cookie store would send it back
      // on its next request.
      response.set_header("Set-Cookie", "session=abc; Path=/");
      response.set_content("{\"ok\":true}", "application/json");
    };
    // Matched in registration order: the named paths before the catch-all.
    server_.http().Get("/moved", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      // Recorded by hand, since this handler bypasses the catch-all. A followed redirect would add
      // a second entry for "/target".
      seen_.push_back({"GET", "/moved", {}, {}});
      response.status = 302;
      response.set_header("Location", "/target");
      response.set_content("moved away", "text/plain");
    });
    server_.http().Get("/missing", [](const httplib::Request&, httplib::Response& response) {
      response.status = 404;
      response.set_content("{\"error\":{\"code\":\"not_found\",\"message\":\"x\"}}", "application/json");
    });
    server_.http().Get(".*", record).Post(".*", record).Put(".*", record).Patch(".*", record).Delete(".*", record);
    server_.start();
  }

  std::vector<SeenRequest> seen() {
    // Returns a copy made under the lock, so a test can inspect it without holding the mutex.
    std::lock_guard lock(mutex_);
    return seen_;
  }

  UrlSessionHttp transport(TransportLimits limits = {}) { return UrlSessionHttp(server_.server_url(), limits); }

  LoopbackServer server_;
  std::mutex mutex_;
  std::vector<SeenRequest> seen_;
};

TEST_F(TransportTest, SendsMethodPathHeadersAndBody) {
  auto http = transport();
  // Larger than the size at which curl would otherwise ask "Expect: 100-continue".
  std::string body(2 * 1024 * 1024, 'x');
  auto response = http.send(
      {"PUT",
       "/v1/keys?since=1",
       {{"Accept", "application/json"}, {"Content-Type", "application/json"}, {"Authorization", "Bearer tok-1"}},
       body});
  ASSERT_TRUE(response.has_value()) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, "{\"ok\":true}");
  // The server sent "X-First"; finding it by the lower-case name shows that the spelling of the
  // case does not matter.
  EXPECT_EQ(response->header("x-first"), "one");

  auto requests = seen();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "PUT");
  EXPECT_EQ(request.path, "/v1/keys?since=1");
  EXPECT_EQ(request.body, body);
  auto header = [&](const char* name) {
    auto it = request.headers.find(name);
    return it == request.headers.end() ? std::string("<none>") : it->second;
  };
  // The request does not set this header, so the value is the transport's own default.
  EXPECT_EQ(header("User-Agent"), "Quorvel-sync/0.4.0");
  EXPECT_EQ(header("Accept"), "application/json");
  EXPECT_EQ(header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(header("Content-Type"), "application/json");
  EXPECT_EQ(header("Expect"), "<none>");
  EXPECT_EQ(header("Cookie"), "<none>");
}

TEST_F(TransportTest, RequestsWithoutBodyCarryNoContentType) {
  auto http = transport();
  // All three requests share one transport. The first answer sets the cookie, so the second and
  // third are the ones that could return it.
  ASSERT_TRUE(http.send({"POST", "/v1/auth/logout", {{"Accept", "application/json"}}, std::nullopt}));
  ASSERT_TRUE(http.send({"DELETE", "/v1/devices/d1", {}, std::nullopt}));
  ASSERT_TRUE(http.send({"GET", "/v1/me", {}, std::nullopt}));
  auto requests = seen();
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.headers.count("Content-Type"), 0u) << request.method;
    EXPECT_TRUE(request.body.empty()) << request.method;
    // The cookie the server set on the first answer is never sent back.
    EXPECT_EQ(request.headers.count("Cookie"), 0u) << request.method;
  }
  // The POST is first in the record; it must announce a zero length although it has no body.
  EXPECT_EQ(requests[0].headers.find("Content-Length")->second, "0");
}

TEST_F(TransportTest, LaterHeaderReplacesEarlierOneOfTheSameName) {
  auto http = transport();
  // Two replacements at once: "user-agent" displaces the transport's built-in value, and "x-twice:
  // b" displaces "X-Twice: a". The counts of 1 below show that the old line is dropped and not
  // sent beside the new one.
  ASSERT_TRUE(http.send({"GET", "/", {{"user-agent", "Other/1"}, {"X-Twice", "a"}, {"x-twice", "b"}}, std::nullopt}));
  auto request = seen().at(0);
  EXPECT_EQ(request.headers.count("User-Agent"), 1u);
  EXPECT_EQ(request.headers.find("User-Agent")->second, "Other/1");
  EXPECT_EQ(request.headers.count("X-Twice"), 1u);
  EXPECT_EQ(request.headers.find("X-Twice")->second, "b");
}

TEST_F(TransportTest, RedirectIsReturnedNotFollowed) {
  auto http = transport();
  auto response = http.send({"GET", "/moved", {}, std::nullopt});
  ASSERT_TRUE(response.has_value()) << response.error();
  EXPECT_EQ(response->status, 302);
  EXPECT_EQ(response->body, "moved away");
  EXPECT_EQ(response->header("location"), "/target");
  auto requests = seen();
  // Exactly one recorded request proves that "/target" was never fetched.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/moved");
}

TEST_F(TransportTest, ErrorStatusIsAResponse) {
  auto http = transport();
  auto response = http.send({"GET", "/missing", {}, std::nullopt});
  // A 404 is a value, not an error; the error side carries requests that were refused and answers
  // that could not be completed or accepted.
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->status, 404);
}

TEST_F(TransportTest, ProxyFromTheEnvironmentIsNotUsed) {
  LoopbackServer proxy;
  // Atomic because the handler increments it on a server thread while the test reads it.
  std::atomic<int> proxied{0};
  proxy.http().Get(".*", [&](const httplib::Request&, httplib::Response& response) {
    ++proxied;
    response.set_content("proxy", "text/plain");
  });
  proxy.start();
  // curl reads http_proxy in lower case only, so HTTP_PROXY is not listed. The no_proxy variables
  // are cleared as well, since an entry for the loopback address would bypass the proxy and let
  // the test pass without proving anything. The transport is created after this, so it would see
  // the settings whether it reads them on construction or on sending.
  for (const char* name : {"http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}) {
    ::setenv(name, proxy.base_url().c_str(), 1);
  }
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
  auto http = transport();
  auto response = http.send({"GET", "/direct", {}, std::nullopt});
  // Cleared before the first assertion: a failing ASSERT leaves the test at once, and later tests
  // in this process would inherit the variables.
  for (const char* name : {"http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}) ::unsetenv(name);
  ASSERT_TRUE(response.has_value()) << response.error();
  EXPECT_EQ(response->body, "{\"ok\":true}");
  EXPECT_EQ(proxied.load(), 0);
}

TEST_F(TransportTest, LocalhostIsTheLoopbackServer) {
  UrlSessionHttp http(quorvel_cloud::ServerUrl{"localhost", server_.port(), false});
  EXPECT_EQ(http.base_url(), "http://localhost:" + std::to_string(server_.port()));
  auto response = http.send({"GET", "/v1/me", {}, std::nullopt});
  ASSERT_TRUE(response.has_value()) << response.error();
  EXPECT_EQ(response->status, 200);
}

TEST(TransportLoopbackTest, IpLiteralOfTheIpv6LoopbackIsReached) {
  LoopbackServer server;
  server.http().Get("/v1/me", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{}", "application/json");
  });
  try {
    // A failure to start on ::1 is taken to mean that the machine has no IPv6 loopback, so the
    // test is skipped, not failed.
    server.start("::1");
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "no IPv6 loopback on this machine";
  }
  auto url = quorvel_cloud::ServerUrl::parse("http://[::1]:" + std::to_string(server.port()));
  ASSERT_TRUE(url.has_value()) << url.error();
  UrlSessionHttp http(*url);
  // The brackets must survive parsing and formatting, because without them the port could not be
  // told from the address.
  EXPECT_EQ(http.base_url(), "http://[::1]:" + std::to_string(server.port()));
  auto response = http.send({"GET", "/v1/me", {}, std::nullopt});
  ASSERT_TRUE(response.has_value()) << response.error();
  EXPECT_EQ(response->status, 200);
}

TEST_F(TransportTest, PathsThatAreNoUrlAreRefusedWithoutTraffic) {
  auto http = transport();
  for (const char* path : {"/with space", "/line\nbreak", "@elsewhere.test/v1/me", ""}) {
    auto response = http.send({"GET", path, {}, std::nullopt});
    ASSERT_FALSE(response.has_value()) << path;
    EXPECT_EQ(response.error(), texts::invalid_address) << path;
  }
  EXPECT_TRUE(seen().empty());
}

TEST_F(TransportTest, HeaderThatWouldSplitTheRequestIsRefused) {
  auto http = transport();
  // Sent as it stands, the CR LF would end the Authorization line and make X-Injected a header of
  // its own. The whole request is refused; the value is not trimmed.
  auto response = http.send({"GET", "/", {{"Authorization", "Bearer x\r\nX-Injected: 1"}}, std::nullopt});
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error(), "无法连接到同步服务（网络错误，错误 -1）");
  EXPECT_TRUE(seen().empty());
}

TEST(TransportLimitsTest, DefaultsAreThoseOfTheUrlSession) {
  TransportLimits limits;
  EXPECT_EQ(limits.idle, std::chrono::seconds(30));
  EXPECT_EQ(limits.connect, std::chrono::seconds(30));
  EXPECT_EQ(limits.total, std::chrono::seconds(120));
  // 64 * 1024 * 1024 bytes, which is 64 MiB.
  EXPECT_EQ(limits.max_body, 67'108'864u);
}

// The answer cap holds whether or not the server announces the length.
class ResponseCapTest : public ::testing::TestWithParam<bool> {};

// Runs once per parameter value; true selects the chunked answer.
TEST_P(ResponseCapTest, BodyAtTheCapPassesOneByteMoreFails) {
  constexpr std::size_t cap = 100'000;
  bool chunked = GetParam();
  LoopbackServer server;
  // The path names the body size, so "/100001" is answered with 100001 bytes.
  server.http().Get(R"(/(\d+))", [chunked](const httplib::Request& request, httplib::Response& response) {
    std::size_t size = std::stoul(request.matches[1]);
    response.status = 500;  // the cap holds whatever the status
    if (!chunked) {
      // set_content sends a Content-Length, so the client can know the size before the body
      // arrives.
      response.set_content(std::string(size, 'b'), "application/octet-stream");
      return;
    }
    // A chunked answer carries no total length, so an excess shows only by counting the bytes
    // received.
    response.set_chunked_content_provider("application/octet-stream", [size](std::size_t, httplib::DataSink& sink) {
      std::string block(size, 'b');
      sink.write(block.data(), block.size());
      sink.done();
      return true;
    });
  });
  server.start();
  // Only the cap is changed; the limits not named keep their defaults.
  UrlSessionHttp http(server.server_url(), {.max_body = cap});

  auto at_cap = http.send({"GET", "/" + std::to_string(cap), {}, std::nullopt});
  ASSERT_TRUE(at_cap.has_value()) << at_cap.error();
  EXPECT_EQ(at_cap->body.size(), cap);

  // The cap is inclusive: 100000 bytes passed above, 100001 must fail, and no shortened body is
  // returned.
  auto over = http.send({"GET", "/" + std::to_string(cap + 1), {}, std::nullopt});
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), texts::response_too_large);
}

INSTANTIATE_TEST_SUITE_P(LengthKnownOrChunked, ResponseCapTest, ::testing::Bool());

TEST(TransportFailureTest, RefusedConnection) {
  UrlSessionHttp http(quorvel_cloud::ServerUrl{"127.0.0.1", testing::unused_port(), false});
  auto response = http.send({"GET", "/v1/me", {}, std::nullopt});
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error(), "无法连接到同步服务（无法连接，错误 -1004）");
}

TEST(TransportFailureTest, ConnectionClosedMidAnswer) {
  // The header promises 100 bytes but the body has 9. The status line arrived intact, yet the
  // result must be an error, not a 200 with a partial body.
  RawReplyServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly some");
  UrlSessionHttp http(server.server_url());
  auto response = http.send({"GET", "/v1/me", {}, std::nullopt});
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error(), "无法连接到同步服务（连接被中断，错误 -1005）");
}

TEST(TransportFailureTest, TlsAgainstAPlainServer) {
  // The client expects a TLS handshake and receives plain HTTP. This gives -1200, distinct from
  // the -1202 of a rejected certificate.
  RawReplyServer server("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
  UrlSessionHttp http(quorvel_cloud::ServerUrl{"127.0.0.1", server.port(), true});
  auto response = http.send({"GET", "/v1/me", {}, std::nullopt});
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error(), "无法连接到同步服务（安全连接失败，错误 -1200）");
}

// An HTTPS server on 127.0.0.1 with a certificate made for `subject_alt_name`.
class TlsServer {
 public:
  explicit TlsServer(const std::string& subject_alt_name) {
    // Must come before the SSLServer is built, because its constructor loads both files.
    testing::write_self_signed(cert_, key_, subject_alt_name);
    server_ = std::make_unique<httplib::SSLServer>(cert_.c_str(), key_.c_str());
    server_->Get("/v1/me", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("{}", "application/json");
    });
    // Binding happens before the thread starts, so the port is known here while accepting runs in
    // the background. The constructor returns only once the server reports that it is running, so
    // a following get() finds it ready.
    port_ = static_cast<std::uint16_t>(server_->bind_to_any_port("127.0.0.1"));
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
  }
  ~TlsServer() {
    // stop() makes listen_after_bind return, which lets join() finish; destroying a thread that is
    // still joinable would terminate the program.
    server_->stop();
    thread_.join();
  }
  std::expected<quorvel_cloud::HttpResponse, std::string> get(std::optional<std::filesystem::path> trusted) {
    // A new transport for each call, so a connection made under one trust setting cannot be reused
    // under another.
    UrlSessionHttp http(quorvel_cloud::ServerUrl{"127.0.0.1", port_, true}, {}, std::move(trusted));
    return http.send({"GET", "/v1/me", {}, std::nullopt});
  }
  const std::filesystem::path& cert() const { return cert_; }

 private:
  // Must stay the first member: the initialisers of cert_ and key_ call dir_.path(), and reverse
  // destruction removes the folder only after the server is gone.
  testing::TempDir dir_;
  std::filesystem::path cert_ = dir_.path() / "cert.pem";
  std::filesystem::path key_ = dir_.path() / "key.pem";
  std::unique_ptr<httplib::SSLServer> server_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

TEST(TransportTlsTest, AnUntrustedCertificateOrOneForAnotherHostIsRefused) {
  TlsServer right_host("IP:127.0.0.1");
  // The same server is reached once its authority is trusted, so the refusals below are the certificate checks.
  auto trusted = right_host.get(right_host.cert());
  ASSERT_TRUE(trusted.has_value()) << trusted.error();
  EXPECT_EQ(trusted->status, 200);

  auto untrusted = right_host.get(std::nullopt);
  ASSERT_FALSE(untrusted.has_value());
  EXPECT_EQ(untrusted.error(), "无法连接到同步服务（安全连接失败，错误 -1202）");

  TlsServer other_host("DNS:other.example");
  // The server's own certificate is trusted here, so only the name can fail: it covers
  // other.example while the connection goes to 127.0.0.1.
  auto wrong_name = other_host.get(other_host.cert());
  ASSERT_FALSE(wrong_name.has_value());
  EXPECT_EQ(wrong_name.error(), "无法连接到同步服务（安全连接失败，错误 -1202）");
}

TEST(TransportFailureTest, SilentServerHitsTheIdleLimit) {
  std::mutex mutex;
  std::condition_variable released_cv;
  bool released = false;
  // Declared after the mutex, condition variable and flag that its handler captures by reference,
  // so it is destroyed before them.
  LoopbackServer server;
  server.http().Get("/slow", [&](const httplib::Request&, httplib::Response& response) {
    std::unique_lock lock(mutex);
    // The handler sends nothing until the test releases it, so the client sees an accepted request
    // followed by silence.
    released_cv.wait(lock, [&] { return released; });
    response.set_content("late", "text/plain");
  });
  server.start();
  // The connect and total limits stay at 30 and 120 seconds, so the 300 ms idle limit is the one
  // that ends this request.
  UrlSessionHttp http(server.server_url(), {.idle = std::chrono::milliseconds(300)});
  auto response = http.send({"GET", "/slow", {}, std::nullopt});
  {
    // The handler is released before any assertion; a failing ASSERT would otherwise leave the
    // test with the handler still waiting.
    std::lock_guard lock(mutex);
    released = true;
  }
  released_cv.notify_all();
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error(), "无法连接到同步服务（连接超时，错误 -1001）");
}

TEST(TransportFailureTest, CurlCodesMapToTheUrlLoadingReasons) {
  struct Case {
    CURLcode code;
    // Tells apart two aborts with the same curl code: CURLE_ABORTED_BY_CALLBACK reads as a timeout
    // (-1001) when this is true and as a general network error (-1) when it is false.
    bool idle;
    std::string text;
  };
  const std::vector<Case> cases = {
      {CURLE_OPERATION_TIMEDOUT, false, "无法连接到同步服务（连接超时，错误 -1001）"},
      {CURLE_ABORTED_BY_CALLBACK, true, "无法连接到同步服务（连接超时，错误 -1001）"},
      {CURLE_ABORTED_BY_CALLBACK, false, "无法连接到同步服务（网络错误，错误 -1）"},
      {CURLE_COULDNT_RESOLVE_HOST, false, "无法连接到同步服务（找不到服务器，错误 -1003）"},
      {CURLE_COULDNT_CONNECT, false, "无法连接到同步服务（无法连接，错误 -1004）"},
      {CURLE_RECV_ERROR, false, "无法连接到同步服务（连接被中断，错误 -1005）"},
      {CURLE_SEND_ERROR, false, "无法连接到同步服务（连接被中断，错误 -1005）"},
      {CURLE_GOT_NOTHING, false, "无法连接到同步服务（连接被中断，错误 -1005）"},
      {CURLE_SSL_CONNECT_ERROR, false, "无法连接到同步服务（安全连接失败，错误 -1200）"},
      {CURLE_PEER_FAILED_VERIFICATION, false, "无法连接到同步服务（安全连接失败，错误 -1202）"},
      {CURLE_SSL_CLIENTCERT, false, "无法连接到同步服务（安全连接失败，错误 -1206）"},
      {CURLE_WEIRD_SERVER_REPLY, false, "无法连接到同步服务（网络错误，错误 -1）"},
  };
  for (const auto& c : cases) {
    // The code's curl description is added to the output, because the loop would otherwise not
    // show which case failed.
    EXPECT_EQ(connection_failure_text(classify_failure(c.code, c.idle)), c.text) << curl_easy_strerror(c.code);
  }
}

}  // namespace
}  // namespace quorvel_mac_sync
