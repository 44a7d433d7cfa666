#include "quorvel_app/settings/update_links.hpp"

#include <array>
#include <ctime>

namespace quorvel_app::settings {
namespace {

constexpr std::string_view kPrefix = "https://";

// Characters RFC 3986 allows anywhere in a URL, besides "%" escapes. Everything else (non-ASCII,
// quotes, braces, back slashes, ...) makes the link unparseable for us, so it is refused.
bool isUrlCharacter(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=%";
  return allowed.find(c) != std::string_view::npos;
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool validEscapes(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) return false;
    i += 2;
  }
  return true;
}

// ASCII white space and line breaks; the wider Unicode ones are non-ASCII and so refused as
// URL characters below.
bool holdsWhiteSpace(std::string_view s) {
  for (char c : s)
    if (c == ' ' || (c >= '\t' && c <= '\r')) return true;
  return false;
}

bool holdsControl(std::string_view s) {
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return true;
  }
  return false;
}

// The host of an authority without user part: "[v6]" or a name, then an optional ":digits" port.
bool validHostAndPort(std::string_view authority) {
  std::string_view host = authority;
  std::string_view port;
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    port = host.substr(close + 1);
    host = host.substr(0, close + 1);
    if (!port.empty()) {
      if (port.front() != ':') return false;
      port.remove_prefix(1);
    }
  } else {
    const auto colon = host.find(':');
    if (colon != std::string_view::npos) {
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
    }
    if (host.find_first_of("[]") != std::string_view::npos) return false;
  }
  if (host.empty()) return false;
  for (char c : port)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

bool isSafeHttpsLink(std::string_view link) {
  if (!link.starts_with(kPrefix)) return false;
  const std::string_view rest = link.substr(kPrefix.size());
  if (rest.empty() || rest.front() == '/') return false;
  if (holdsWhiteSpace(link) || holdsControl(link)) return false;

  std::string_view authority;
  std::size_t at = 0;
  while (at < rest.size()) {
    const auto end = rest.find_first_of("/?#", at);
    const std::string_view segment = rest.substr(at, end == std::string_view::npos ? rest.npos : end - at);
    if (!segment.empty()) {
      authority = segment;
      break;
    }
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  if (authority.empty() || authority.find('@') != std::string_view::npos) return false;

  for (char c : link)
    if (!isUrlCharacter(c)) return false;
  if (!validEscapes(link)) return false;
  // The URL's host is what follows the prefix up to the first "/", "?" or "#".
  const std::string_view urlAuthority = rest.substr(0, rest.find_first_of("/?#"));
  return validHostAndPort(urlAuthority);
}

std::string formatCheckTime(std::int64_t ms) {
  std::int64_t seconds = ms / 1000;
  if (ms % 1000 < 0) seconds -= 1;
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return {};
  std::array<char, 32> buffer{};
  const std::size_t n = std::strftime(buffer.data(), buffer.size(), "%Y-%m-%d %H:%M", &local);
  return std::string(buffer.data(), n);
}

}  // namespace quorvel_app::settings
