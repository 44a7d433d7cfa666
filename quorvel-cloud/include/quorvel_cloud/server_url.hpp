#pragma once
// A checked base address: scheme, lower-case host, port; never a path, query, fragment or user part. Plain http
// only for a local test server on "127.0.0.1", "[::1]" or "localhost" with an explicit port.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quorvel_cloud {

// The built-in addresses used when the caller names none.
inline constexpr std::string_view default_cloud_endpoint = "https://sync.quorvel.app";
inline constexpr std::string_view default_update_source = "https://download.quorvel.app";

struct ServerUrl {
  std::string host;        // ASCII letters (lower case), digits, "-" and "."; or "[::1]" for plain http; never empty
  std::uint16_t port = 0;  // 1..65535; 443 for https without an explicit port
  bool https = true;

  // The error is a finished sentence that carries the input exactly as given.
  static std::expected<ServerUrl, std::string> parse(std::string_view text);

  // "https://host:port" (the port always written, no trailing "/"); a request path is appended to it as it is.
  std::string base_url() const;

  // A plain-http value names the loopback test server; a transport must then reach "localhost" only on a
  // loopback address and never through a proxy.
  bool is_loopback_http() const { return !https; }

  friend bool operator==(const ServerUrl&, const ServerUrl&) = default;
};

}  // namespace quorvel_cloud
