#pragma once
// Small helpers every handler uses: decoding the arguments, one cloud call with its typed answer, and wiping the
// secrets a handler was given.

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "quorvel_cloud/client.hpp"
#include "quorvel_cloud/secret.hpp"
#include "quorvel_sync_gateway/state.hpp"

namespace quorvel_sync_gateway::operations {

// The typed arguments; anything that does not decode is the communication failure, the cause not reported.
template <class T>
OpResult<T> decode_args(const nlohmann::json& args) {
  auto message = T::read(args);
  if (!message) return std::unexpected(ErrorBody::protocol());
  return std::move(*message);
}

// One request whose successful answer is read as T.
template <class T>
std::expected<T, quorvel_cloud::CloudError> call_json(quorvel_cloud::CloudClient& client, std::string_view method,
                                                      std::string path, std::optional<std::string> body = {},
                                                      bool anonymous = false) {
  auto response = client.send(method, std::move(path), anonymous, std::move(body));
  if (!response) return std::unexpected(std::move(response.error()));
  return quorvel_cloud::CloudClient::json<T>(*response);
}

// Overwrites a text the handler held (passwords, recovery keys) when it goes out of scope.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::string& text) : text_(&text) {}
  explicit WipeOnExit(std::optional<std::string>& text) : optional_(&text) {}
  ~WipeOnExit() {
    if (text_ != nullptr) quorvel_cloud::wipe(*text_);
    if (optional_ != nullptr && optional_->has_value()) quorvel_cloud::wipe(**optional_);
  }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  std::string* text_ = nullptr;
  std::optional<std::string>* optional_ = nullptr;
};

}  // namespace quorvel_sync_gateway::operations
