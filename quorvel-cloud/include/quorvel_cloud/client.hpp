#pragma once
// The HTTP client of the cloud sync service's JSON API (paths under "/v1/"). It adds the fixed headers and the
// bearer token, decides success by the status, and turns every failure into one CloudError. No retries, no cache,
// no state besides the token.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quorvel_cloud/api.hpp"
#include "quorvel_cloud/cloud_error.hpp"
#include "quorvel_cloud/http.hpp"

namespace quorvel_cloud {

class CloudClient {
 public:
  explicit CloudClient(std::unique_ptr<Http> http);

  void set_token(std::optional<std::string> token) { token_ = std::move(token); }
  const std::optional<std::string>& token() const { return token_; }

  // One API call. `path` is finished (identifiers already passed through `segment`). With `anonymous` the
  // Authorization header is left out even when a token is set. The body is wiped once the transport returns.
  std::expected<HttpResponse, CloudError> send(std::string_view method, std::string path, bool anonymous,
                                               std::optional<std::string> body);

  // Decodes a successful response as one message of type T; anything unreadable is CloudError::protocol().
  template <class T>
  static std::expected<T, CloudError> json(const HttpResponse& response) {
    if (auto message = api::decode<T>(response.body)) return std::move(*message);
    return std::unexpected(CloudError::protocol());
  }

  // `send` with the token; the body of a successful answer is not looked at.
  std::expected<void, CloudError> no_content(std::string_view method, std::string path,
                                             std::optional<std::string> body);

  std::expected<api::KeyEnvelope, CloudError> get_keys();
  std::expected<api::KeyEnvelope, CloudError> put_keys(const api::PutKeysRequest& request);
  std::expected<api::SpaceList, CloudError> list_spaces();

 private:
  std::unique_ptr<Http> http_;
  std::optional<std::string> token_;
};

// One path segment: RFC 3986 unreserved bytes copied, every other byte as "%" and two upper-case hex digits.
std::string segment(std::string_view text);

}  // namespace quorvel_cloud
