/*
 * Parses a server address into host, port and an https flag, and builds the base address back from
 * them. The parser strips the scheme, refuses characters that would begin a path, query, fragment
 * or user part, separates the port and lower-cases the host. Plain http passes just for a loopback
 * host with its port written out, while https falls back to 443. The rebuilt address spells out
 * the port even when it is the default.
 */
#include "quorvel_cloud/server_url.hpp"

#include "quorvel_cloud/texts.hpp"
#include "unicode_text.hpp"

namespace quorvel_cloud {

namespace {
constexpr std::string_view https_prefix = "https://";
constexpr std::string_view http_prefix = "http://";
constexpr std::uint16_t https_default_port = 443;
// The one bracketed host there is: the IPv6 loopback, for a plain-http test server like 127.0.0.1.
constexpr std::string_view ipv6_loopback = "[::1]";

bool forbidden_character(char32_t c) {
  return c == '/' || c == '?' || c == '#' || c == '@' || c == '\\' || detail::is_white_space(c);
}

bool host_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// One optional leading "+", then decimal digits (leading zeros allowed) up to 65535; 0 refused.
std::optional<std::uint16_t> parse_port(std::string_view text) {
  if (text.empty() || text == "+" || text == "-") return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Testing after each digit means the next step reaches at most 65535 * 10 + 9 = 655359, so a
    // long digit string cannot wrap the 32-bit value.
    if (value > 65535) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}
}  // namespace

std::expected<ServerUrl, std::string> ServerUrl::parse(std::string_view text) {
  const auto fail = [text](std::string_view templ) { return std::unexpected(texts::fill_text(templ, {text})); };

  bool https = false;
  std::string_view rest;
  if (text.starts_with(https_prefix)) {
    https = true;
    rest = text.substr(https_prefix.size());
  } else if (text.starts_with(http_prefix)) {
    rest = text.substr(http_prefix.size());
  } else {
    return fail(texts::server_url_bad_scheme);
  }

  // One trailing slash is tolerated. A second one stays in the text and is refused by the scan
  // below, as is any path.
  if (rest.ends_with('/')) rest.remove_suffix(1);
  if (rest.empty()) return fail(texts::server_url_invalid);

  for (std::size_t pos = 0; pos < rest.size();) {
    const auto c = detail::next_scalar(rest, pos);
    if (!c || forbidden_character(*c)) return fail(texts::server_url_invalid);
  }

  // Its colons are not the port's; every other bracket (https included) fails the host check below.
  const bool loopback_literal = !https && rest.starts_with(ipv6_loopback) &&
                                (rest.size() == ipv6_loopback.size() || rest[ipv6_loopback.size()] == ':');
  std::string_view host_text = rest;
  std::optional<std::uint16_t> explicit_port;
  // With several colons the last one is taken as the port's, and those left in the host fail the
  // character check.
  auto colon = rest.rfind(':');
  // The literal is five characters long, so in [::1]:8080 the port's colon is at index 5; a bare
  // [::1] has no port to cut off.
  if (loopback_literal) colon = rest.size() > ipv6_loopback.size() ? ipv6_loopback.size() : std::string_view::npos;
  if (colon != std::string_view::npos) {
    host_text = rest.substr(0, colon);
    explicit_port = parse_port(rest.substr(colon + 1));
    if (!explicit_port) return fail(texts::server_url_invalid);
  }
  if (host_text.empty()) return fail(texts::server_url_invalid);

  std::string host;
  host.reserve(host_text.size());
  if (loopback_literal) {
    host = ipv6_loopback;
  } else {
    for (const char c : host_text) {
      if (!host_character(c)) return fail(texts::server_url_invalid);
      host += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }

  if (https) return ServerUrl{std::move(host), explicit_port.value_or(https_default_port), true};
  // The host is already lower-case here, so LOCALHOST:8080 matches too. A loopback address without
  // a port falls through to the error.
  if ((host == "127.0.0.1" || host == "localhost" || loopback_literal) && explicit_port) {
    return ServerUrl{std::move(host), *explicit_port, false};
  }
  return fail(texts::server_url_needs_https);
}

std::string ServerUrl::base_url() const {
  return std::string(https ? "https" : "http") + "://" + host + ":" + std::to_string(port);
}

}  // namespace quorvel_cloud
