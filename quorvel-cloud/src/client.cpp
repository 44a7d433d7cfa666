/*
 * Builds HTTP requests for the cloud service and turns each answer into a value or a CloudError.
 * The public calls go through send, which adds the headers, hands the request to the owned Http
 * object and sorts the outcome into success, transport failure, service error or unreadable
 * answer. Successful bodies are then decoded by the calling method, or dropped by no_content.
 * Callers that put free text into a path can escape it with segment first.
 */
#include "quorvel_cloud/client.hpp"

#include "quorvel_cloud/secret.hpp"

namespace quorvel_cloud {

CloudClient::CloudClient(std::unique_ptr<Http> http) : http_(std::move(http)) {}

std::expected<HttpResponse, CloudError> CloudClient::send(std::string_view method, std::string path, bool anonymous,
                                                          std::optional<std::string> body) {
  // The request is a local that outlives the transport call, so its body can still be wiped once
  // that call returns, whether it succeeded or not.
  HttpRequest request;
  request.method = std::string(method);
  request.path = std::move(path);
  request.headers.emplace_back("Accept", "application/json");
  if (body) request.headers.emplace_back("Content-Type", "application/json");
  // An anonymous call sends no token even when one is held; a call that is not anonymous but has
  // no token still goes out, just without the header.
  if (!anonymous && token_) request.headers.emplace_back("Authorization", "Bearer " + *token_);
  request.body = std::move(body);

  auto answer = http_->send(request);
  // Sign-in bodies carry passwords and codes.
  if (request.body) wipe(*request.body);
  if (!answer) return std::unexpected(CloudError::network(answer.error()));
  if (answer->status >= 200 && answer->status <= 299) return std::move(*answer);

  // Outside 200 to 299 the body must decode as an error envelope, whose code, message and details
  // are passed on as they came. Anything else, such as an HTML page from a proxy, becomes the
  // protocol error.
  auto envelope = api::decode<api::ErrorEnvelope>(answer->body);
  if (!envelope) return std::unexpected(CloudError::protocol());
  return std::unexpected(CloudError{std::move(envelope->error.code), std::move(envelope->error.message),
                                    std::move(envelope->error.details)});
}

std::expected<void, CloudError> CloudClient::no_content(std::string_view method, std::string path,
                                                        std::optional<std::string> body) {
  // Any 2xx status counts as success here; a body that comes with it is ignored.
  auto answer = send(method, std::move(path), false, std::move(body));
  if (!answer) return std::unexpected(std::move(answer.error()));
  return {};
}

std::expected<api::KeyEnvelope, CloudError> CloudClient::get_keys() {
  auto answer = send("GET", "/v1/keys", false, std::nullopt);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return json<api::KeyEnvelope>(*answer);
}

std::expected<api::KeyEnvelope, CloudError> CloudClient::put_keys(const api::PutKeysRequest& request) {
  auto answer = send("PUT", "/v1/keys", false, api::encode(request));
  if (!answer) return std::unexpected(std::move(answer.error()));
  return json<api::KeyEnvelope>(*answer);
}

std::expected<api::SpaceList, CloudError> CloudClient::list_spaces() {
  auto answer = send("GET", "/v1/spaces", false, std::nullopt);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return json<api::SpaceList>(*answer);
}

std::string segment(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Without the unsigned cast a byte above 0x7F could be negative, and the shift below would
    // index outside the hex table. Escaping works byte by byte: "a/é" in UTF-8 is 61 2F C3 A9 and
    // becomes "a%2F%C3%A9".
    const auto byte = static_cast<unsigned char>(ch);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
    if (unreserved) {
      out += ch;
    } else {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 0x0F];
    }
  }
  return out;
}

}  // namespace quorvel_cloud
