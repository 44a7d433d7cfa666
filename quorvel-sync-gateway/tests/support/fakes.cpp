/*
 * Implements the in-memory cloud, key store and platform that gateway tests run on. A call goes
 * from Gateway::call through dispatch; requests the gateway sends reach FakeTransport, which logs
 * them in the shared FakeCloud and answers from its routes, while FakeKeyStore reads and writes
 * the shared KeyFiles. Shared pointers hold both, so a test can script and inspect them while
 * states, stores and transports come and go. Routes and failure switches are read at the moment of
 * use, so they must be set before the call they should affect.
 */
#include "support/fakes.hpp"

#include <sodium.h>

#include <array>

#include "quorvel_cloud/base64.hpp"
#include "quorvel_cloud/texts.hpp"
#include "quorvel_cloud/update_manifest.hpp"
#include "quorvel_sync_gateway/dispatch.hpp"

namespace gateway_test {

using nlohmann::json;
namespace gw = quorvel_sync_gateway;

// A body that is present but is not valid JSON, the empty string included, makes the parser throw.
json FakeCloud::Sent::body() const { return request.body ? json::parse(*request.body) : json(nullptr); }

// Names are compared exactly, case included, so "authorization" does not find "Authorization".
// With repeated names the first one wins.
std::optional<std::string> FakeCloud::Sent::header(std::string_view name) const {
  for (const auto& [key, value] : request.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// Replaces whatever the route held before and stays in force for repeated calls until set again.
// The JSON content type is sent even with an empty body, as for a 204.
void FakeCloud::answer_text(const std::string& route, std::uint16_t status, std::string body) {
  routes[route] = HttpResponse{status, {{"Content-Type", "application/json"}}, std::move(body)};
}

void FakeCloud::answer(const std::string& route, std::uint16_t status, const json& body) {
  answer_text(route, status, body.dump());
}

// Stores an error in place of a response, so send returns a transport failure with no status or
// body.
void FakeCloud::fail(const std::string& route, std::string transport_text) {
  routes[route] = std::unexpected(std::move(transport_text));
}

void FakeCloud::error(const std::string& route, std::uint16_t status, const std::string& code,
                      const std::string& message) {
  answer_text(route, status, json{{"error", {{"code", code}, {"message", message}}}}.dump());
}

// The pointers lead into the sent vector and are valid only until the next request is logged,
// which may move its elements.
std::vector<const FakeCloud::Sent*> FakeCloud::to(const std::string& route) const {
  std::vector<const Sent*> out;
  for (const auto& s : sent) {
    if (s.request.method + " " + s.request.path == route) out.push_back(&s);
  }
  return out;
}

namespace {

class FakeTransport final : public quorvel_cloud::Http {
 public:
  FakeTransport(std::shared_ptr<FakeCloud> cloud, std::string base_url)
      : cloud_(std::move(cloud)), base_url_(std::move(base_url)) {}

  std::expected<HttpResponse, std::string> send(const HttpRequest& request) override {
    // Logged before the lookup, so requests that fail or hit an unknown route can be inspected
    // too.
    cloud_->sent.push_back({base_url_, request});
    const auto found = cloud_->routes.find(request.method + " " + request.path);
    if (found == cloud_->routes.end()) {
      return HttpResponse{404, {}, R"({"error":{"code":"not_found","message":"没有这个接口"}})"};
    }
    return found->second;
  }

 private:
  std::shared_ptr<FakeCloud> cloud_;
  std::string base_url_;
};

// Derives the pair from a fixed seed, bytes 0 to 31, so every call yields the same keys and a
// signature from sign_manifest matches test_release_public_key. The public half is written only
// when a destination is given.
std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> test_secret_key(quorvel_cloud::update::PublicKey* public_key) {
  std::array<std::uint8_t, crypto_sign_SEEDBYTES> seed{};
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(i);
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> sk{};
  // sodium_init returns 1 when the library is already initialised, so only a negative result is a
  // failure and repeated calls are fine.
  if (sodium_init() < 0) std::abort();
  crypto_sign_seed_keypair(pk.data(), sk.data(), seed.data());
  if (public_key != nullptr) std::copy(pk.begin(), pk.end(), public_key->begin());
  return sk;
}

}  // namespace

gw::KeyResult<std::optional<Session>> FakeKeyStore::load_session() {
  if (files_->session_unusable) return std::unexpected(KeyStoreError::unusable());
  return files_->session;
}

// A scripted failure leaves the old session in place. A successful save also makes an unusable
// session file readable again, as overwriting it would.
gw::KeyResult<void> FakeKeyStore::save_session(const Session& session) {
  if (files_->fail_session_save) return std::unexpected(KeyStoreError::failure(*files_->fail_session_save));
  files_->session = session;
  files_->session_unusable = false;
  return {};
}

gw::KeyResult<void> FakeKeyStore::clear_session() {
  if (files_->fail_delete) return std::unexpected(KeyStoreError::failure(*files_->fail_delete));
  files_->session.reset();
  files_->session_unusable = false;
  return {};
}

gw::KeyResult<std::optional<MasterKey>> FakeKeyStore::load_master_key(std::string_view account_id) {
  // Counted before the check, so a load that finds nothing counts as well; a count of zero means
  // the store was not asked at all.
  ++files_->master_key_loads;
  // No key, or a key stored for another account, is a successful load with an empty value, not an
  // error.
  if (!files_->master_key || files_->master_key_account != account_id) return std::optional<MasterKey>();
  return files_->master_key;
}

gw::KeyResult<void> FakeKeyStore::save_master_key(const MasterKey& key, std::string_view account_id) {
  if (files_->fail_master_key_save) return std::unexpected(KeyStoreError::failure(*files_->fail_master_key_save));
  files_->master_key = key;
  files_->master_key_account = std::string(account_id);
  return {};
}

gw::KeyResult<void> FakeKeyStore::clear_all() {
  // The session goes first, and if that fails the key is left alone, so a scripted delete failure
  // leaves both in place.
  if (auto cleared = clear_session(); !cleared) return cleared;
  files_->master_key.reset();
  files_->master_key_account.clear();
  return {};
}

quorvel_cloud::crypto::KdfParams test_kdf_params() {
  return quorvel_cloud::crypto::KdfParams{quorvel_cloud::Bytes(16, 0x5a), 19456, 2, 1};
}

quorvel_cloud::update::PublicKey test_release_public_key() {
  quorvel_cloud::update::PublicKey key{};
  (void)test_secret_key(&key);
  return key;
}

std::string sign_manifest(std::string_view manifest) {
  const auto sk = test_secret_key(nullptr);
  // The signature covers the domain prefix followed by the manifest, so signing the manifest alone
  // would give a different signature.
  std::string message(quorvel_cloud::update::signature_domain);
  message += manifest;
  std::array<std::uint8_t, crypto_sign_BYTES> signature{};
  crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), sk.data());
  return quorvel_cloud::encode_base64(signature);
}

// The factories capture the shared pointers by value, which keeps the fakes alive for as long as
// the platform is used.
gw::GatewayPlatform fake_platform(std::shared_ptr<FakeCloud> cloud, std::shared_ptr<KeyFiles> files,
                                  std::shared_ptr<FakeEntropy> entropy) {
  gw::GatewayPlatform platform;
  platform.platform_name = "macos";
  platform.http_factory =
      [cloud](const quorvel_cloud::ServerUrl& url) -> std::expected<std::unique_ptr<quorvel_cloud::Http>, std::string> {
    // A refusal comes before the count, so transports_made counts only transports that were really
    // created.
    if (cloud->factory_failure) return std::unexpected(*cloud->factory_failure);
    ++cloud->transports_made;
    return std::make_unique<FakeTransport>(cloud, url.base_url());
  };
  // Ignores both arguments: every store made here works on the same files, whatever directory or
  // id is asked for.
  platform.key_store_factory = [files](const std::filesystem::path&, std::string_view) {
    return std::make_unique<FakeKeyStore>(files);
  };
  platform.kdf_params = [] { return test_kdf_params(); };
  // Without an entropy object the platform keeps its own default random source. With one, the flag
  // is read on each request for bytes, so a test can switch failure on after the state is built.
  if (entropy) {
    platform.random_bytes = [entropy](std::span<std::uint8_t> buffer) -> std::expected<void, std::string> {
      if (entropy->fails) return std::unexpected(std::string(quorvel_cloud::texts::random_unavailable));
      return quorvel_cloud::crypto::fill_random(buffer);
    };
  }
  platform.release_public_key = test_release_public_key();
  return platform;
}

MasterKey master_key_of(std::uint8_t fill) {
  std::array<std::uint8_t, 32> bytes{};
  bytes.fill(fill);
  return MasterKey(std::span<const std::uint8_t, 32>(bytes));
}

Session session_for(std::string account_id, bool has_key_envelope) {
  return Session{account_id + "@example.com", account_id, "token-" + account_id, std::nullopt, has_key_envelope};
}

json login_answer(const std::string& account_id, const std::string& email, bool has_key_envelope,
                  std::optional<std::string> session_device_id) {
  json me{{"id", account_id},
          {"email", email},
          {"hasPassword", true},
          {"hasKeyEnvelope", has_key_envelope},
          {"storageUsedBytes", 10}};
  // The member is left out when there is no device, rather than sent as null.
  if (session_device_id) me["sessionDeviceId"] = *session_device_id;
  return json{{"token", "token-" + account_id}, {"isNewAccount", false}, {"me", me}};
}

// Starts with no session and no key in memory, whatever the files hold. Without a key store the
// pointer in the state stays null, although the platform still carries a factory for one.
Gateway::Gateway(bool with_key_store) {
  auto url = quorvel_cloud::ServerUrl::parse("https://sync.test");
  gw::StateInit init{
      *url, nullptr, std::nullopt, std::nullopt, fake_platform(cloud, files, entropy), test_release_public_key()};
  if (with_key_store) init.key_store = std::make_unique<FakeKeyStore>(files);
  state = std::make_unique<gw::State>(std::move(init));
}

// Sets up the signed-in state without any request or store call, so logs and load counts stay
// untouched. Without a key argument, a key already in the files stays there while the new state
// starts without one.
void Gateway::sign_in(const std::string& account_id, std::optional<MasterKey> master_key, bool has_key_envelope) {
  files->session = session_for(account_id, has_key_envelope);
  if (master_key) {
    files->master_key = *master_key;
    files->master_key_account = account_id;
  }
  auto url = quorvel_cloud::ServerUrl::parse("https://sync.test");
  // Replaces the whole state, so references into the old one end here. The key is moved only now,
  // after its copy went into the files above.
  state = std::make_unique<gw::State>(gw::StateInit{*url, std::make_unique<FakeKeyStore>(files), files->session,
                                                    std::move(master_key), fake_platform(cloud, files, entropy),
                                                    test_release_public_key()});
}

// Uses id 1 for each request and drops the shutdown flag; tests that need either call dispatch
// themselves.
quorvel_sync::ipc::Response Gateway::call(const std::string& op, const json& args) {
  return gw::dispatch(*state, quorvel_sync::ipc::Request{1, op, args}).response;
}

}  // namespace gateway_test
