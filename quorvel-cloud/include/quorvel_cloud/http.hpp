#pragma once
// The transport the cloud client and the update check send through. The client knows nothing of the platform's
// HTTP stack; the helper program plugs one in, tests plug in a fake.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel_cloud {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;  // "GET", "POST", "PUT", "PATCH" or "DELETE"
  std::string path;    // begins with "/"; appended to the transport's base URL as it is
  HttpHeaders headers;
  std::optional<std::string> body;  // bytes; present only for requests with a JSON body
};

struct HttpResponse {
  std::uint16_t status = 0;
  HttpHeaders headers;  // as the transport delivered them
  std::string body;     // bytes, possibly empty

  // Value of the first header whose name equals `name`, ASCII letters compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
};

class Http {
 public:
  virtual ~Http() = default;
  // An HTTP answer of any status is a response. The error text (a finished Chinese sentence) means no HTTP answer
  // arrived at all: no connection, time-out, invalid address, oversized answer.
  virtual std::expected<HttpResponse, std::string> send(const HttpRequest& request) = 0;
};

// What every request carries besides the client's own headers; added by the transport.
inline constexpr std::string_view user_agent = "Quorvel-sync/0.4.0";

}  // namespace quorvel_cloud
