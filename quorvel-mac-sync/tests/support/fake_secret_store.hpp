#pragma once
// An in-memory secret store for tests: counts its calls and can be told to fail.

#include "quorvel_mac_sync/secret_store.hpp"

namespace quorvel_mac_sync::testing {

struct FakeSecrets {
  std::optional<ProtectionKey> key;
  bool unavailable = false;
  int loads = 0;
  int stores = 0;
};

class FakeSecretStore final : public SecretStore {
 public:
  explicit FakeSecretStore(FakeSecrets& secrets) : secrets_(secrets) {}

  std::expected<std::optional<ProtectionKey>, std::string> load() override {
    ++secrets_.loads;
    if (secrets_.unavailable) return std::unexpected(std::string("no secret store"));
    return secrets_.key;
  }
  std::expected<void, std::string> store(const ProtectionKey& key) override {
    ++secrets_.stores;
    if (secrets_.unavailable) return std::unexpected(std::string("no secret store"));
    secrets_.key = key;
    return {};
  }

 private:
  FakeSecrets& secrets_;
};

}  // namespace quorvel_mac_sync::testing
