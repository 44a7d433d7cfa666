#pragma once
// Stand-ins for everything the gateway reaches outside its memory: a scripted cloud service behind the transport
// interface and an in-memory key store whose saves can be made to fail.

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_cloud/http.hpp"
#include "quorvel_sync/ipc/frame.hpp"
#include "quorvel_sync_gateway/key_store.hpp"
#include "quorvel_sync_gateway/platform.hpp"
#include "quorvel_sync_gateway/state.hpp"

namespace gateway_test {

using quorvel_cloud::HttpRequest;
using quorvel_cloud::HttpResponse;
using quorvel_sync_gateway::KeyStoreError;
using quorvel_sync_gateway::MasterKey;
using quorvel_sync_gateway::Session;

// Answers by "METHOD path"; a route never set answers 404 with the service's error envelope.
struct FakeCloud {
  struct Sent {
    std::string base_url;
    HttpRequest request;
    nlohmann::json body() const;  // the request body parsed, null without one
    std::optional<std::string> header(std::string_view name) const;
  };

  std::map<std::string, std::expected<HttpResponse, std::string>> routes;
  std::vector<Sent> sent;
  std::optional<std::string> factory_failure;  // the transport factory refuses with this text
  int transports_made = 0;

  void answer_text(const std::string& route, std::uint16_t status, std::string body);
  void answer(const std::string& route, std::uint16_t status, const nlohmann::json& body);
  void fail(const std::string& route, std::string transport_text);
  void error(const std::string& route, std::uint16_t status, const std::string& code, const std::string& message);
  // The requests sent to one route, in order.
  std::vector<const Sent*> to(const std::string& route) const;
};

struct KeyFiles {
  std::optional<Session> session;
  std::optional<MasterKey> master_key;
  std::string master_key_account;
  bool session_unusable = false;
  std::optional<std::string> fail_session_save;
  std::optional<std::string> fail_master_key_save;
  std::optional<std::string> fail_delete;
  int master_key_loads = 0;
};

class FakeKeyStore final : public quorvel_sync_gateway::KeyStore {
 public:
  explicit FakeKeyStore(std::shared_ptr<KeyFiles> files) : files_(std::move(files)) {}

  quorvel_sync_gateway::KeyResult<std::optional<Session>> load_session() override;
  quorvel_sync_gateway::KeyResult<void> save_session(const Session& session) override;
  quorvel_sync_gateway::KeyResult<void> clear_session() override;
  quorvel_sync_gateway::KeyResult<std::optional<MasterKey>> load_master_key(std::string_view account_id) override;
  quorvel_sync_gateway::KeyResult<void> save_master_key(const MasterKey& key, std::string_view account_id) override;
  quorvel_sync_gateway::KeyResult<void> clear_all() override;

 private:
  std::shared_ptr<KeyFiles> files_;
};

// The operating system's random source, which a test can make fail.
struct FakeEntropy {
  bool fails = false;
};

// Cheapest Argon2id parameters the gateway accepts, so key set-up in tests takes milliseconds.
quorvel_cloud::crypto::KdfParams test_kdf_params();

// The Ed25519 key pair whose seed is the bytes 00 01 … 1f (the build's default test release key).
quorvel_cloud::update::PublicKey test_release_public_key();
std::string sign_manifest(std::string_view manifest);  // Base64 detached signature over domain + manifest

quorvel_sync_gateway::GatewayPlatform fake_platform(std::shared_ptr<FakeCloud> cloud, std::shared_ptr<KeyFiles> files,
                                                    std::shared_ptr<FakeEntropy> entropy = nullptr);

MasterKey master_key_of(std::uint8_t fill);
Session session_for(std::string account_id, bool has_key_envelope = true);

// The body of a successful sign-in for this account.
nlohmann::json login_answer(const std::string& account_id, const std::string& email, bool has_key_envelope,
                            std::optional<std::string> session_device_id = std::nullopt);

// A helper state with a fake cloud at https://sync.test and the in-memory key store.
struct Gateway {
  std::shared_ptr<FakeCloud> cloud = std::make_shared<FakeCloud>();
  std::shared_ptr<KeyFiles> files = std::make_shared<KeyFiles>();
  std::shared_ptr<FakeEntropy> entropy = std::make_shared<FakeEntropy>();
  std::unique_ptr<quorvel_sync_gateway::State> state;

  // `with_key_store` false: the helper was started without an install id.
  explicit Gateway(bool with_key_store = true);

  // Signs in as that account: a session in memory and on "disk", with or without the master key.
  void sign_in(const std::string& account_id, std::optional<MasterKey> master_key, bool has_key_envelope = true);

  quorvel_sync::ipc::Response call(const std::string& op, const nlohmann::json& args = nlohmann::json::object());
};

}  // namespace gateway_test
