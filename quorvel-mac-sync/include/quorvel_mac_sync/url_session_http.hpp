#pragma once
// The helper's HTTPS transport. The macOS build sends through an ephemeral URL session; here libcurl stands in
// for it with the same promises: one fresh connection handle per request, redirects returned rather than
// followed, no cookies, no cache, no proxy taken from the environment, certificates checked, no retries, and
// a failure reported as one short Chinese sentence.

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "quorvel_cloud/http.hpp"
#include "quorvel_cloud/server_url.hpp"

namespace quorvel_mac_sync {

struct TransportLimits {
  // No byte moving in either direction for this long ends the request as a time-out (the URL session's request
  // time-out is an idle limit too).
  std::chrono::milliseconds idle{30'000};
  // Reaching the server, TLS handshake included; counts inside the total.
  std::chrono::milliseconds connect{30'000};
  // The whole request, from the first byte to the last.
  std::chrono::milliseconds total{120'000};
  // The largest answer body kept; one byte more fails the request.
  std::size_t max_body = 67'108'864;
};

class UrlSessionHttp final : public quorvel_cloud::Http {
 public:
  // `trusted_ca_file` replaces the system's certificate authorities (a test's own authority); the checks of the
  // chain and of the host name stay on either way.
  explicit UrlSessionHttp(const quorvel_cloud::ServerUrl& server, TransportLimits limits = {},
                          std::optional<std::filesystem::path> trusted_ca_file = std::nullopt);

  std::expected<quorvel_cloud::HttpResponse, std::string> send(const quorvel_cloud::HttpRequest& request) override;

  const std::string& base_url() const { return base_url_; }

 private:
  quorvel_cloud::ServerUrl server_;
  std::string base_url_;
  TransportLimits limits_;
  std::optional<std::filesystem::path> trusted_ca_file_;
};

// The platform's transport factory; on this platform it never fails.
std::expected<std::unique_ptr<quorvel_cloud::Http>, std::string> make_transport(const quorvel_cloud::ServerUrl& server);

}  // namespace quorvel_mac_sync
