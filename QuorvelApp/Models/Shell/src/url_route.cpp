/*
 * Turns a URL handed to the app into a show, add, settings or account route, or into nothing when
 * it is malformed, has another scheme or names an unknown action. parseURLRoute escapes raw bytes,
 * splitURL cuts the text into Components, and actionOf picks the word that selects the route.
 * Pieces are percent-decoded only after they have been cut out, so an encoded delimiter stays part
 * of its value. addRouteReviewParams then turns an add route into JSON text for a review.
 */
#include "quorvel_app/shell/url_route.hpp"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

namespace quorvel_app {
namespace {

struct QueryItem {
  std::string name;
  // Unset for "q" without an equals sign and empty for "q=", so the two stay distinct until a
  // route is chosen.
  std::optional<std::string> value;
};

struct Components {
  std::string scheme;
  // Unset when no "//" follows the scheme, which is when actionOf turns to the path.
  std::optional<std::string> host;
  std::string path;
  std::vector<QueryItem> queryItems;
};

std::string lower(std::string_view text) {
  std::string out(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for bytes from 0x80 up.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding as URL components do it; '+' stays '+'. Nothing for a malformed escape.
std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // A missing digit counts as an invalid one, so "%4" at the end of the text is refused. For
    // "%41" the digits are 4 and 1, and 4 * 16 + 1 = 65 gives "A".
    const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    // Moves to the second digit; the loop's own step then goes past it.
    i += 2;
  }
  return out;
}

// Characters that may stand in a URL as delivered (anything else must be percent-encoded).
bool allowedInURL(unsigned char c) {
  if (c <= 0x20 || c >= 0x7f) return false;
  return std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) == std::string_view::npos;
}

// What desktops and scripts hand over is often not encoded: raw UTF-8 ("?q=微信") and spaces ("?q=a b"). Those
// bytes are escaped first, as a typed URL would be, so only what is malformed after that is refused.
std::string escapeRawBytes(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    // A percent sign is left alone, so an existing "%20" is not escaped twice. A space becomes
    // "%20", and the byte 0xE5 becomes "%E5".
    if (byte == ' ' || byte >= 0x80) {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0f]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool validScheme(std::string_view scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme.front()))) return false;
  return std::all_of(scheme.begin(), scheme.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

std::optional<std::vector<QueryItem>> parseQuery(std::string_view query) {
  std::vector<QueryItem> items;
  std::size_t start = 0;
  // The comparison includes the end, so an empty query or a trailing "&" yields one last item with
  // an empty name: "a&" gives "a" and "". After the last item start is size + 1, which ends the
  // loop.
  while (start <= query.size()) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string_view item = query.substr(start, end - start);
    // Only the first equals sign splits, so "q=a=b" has the value "a=b". Without one, equals is
    // npos and the whole item becomes the name.
    const std::size_t equals = item.find('=');
    auto name = percentDecode(item.substr(0, equals));
    if (!name) return std::nullopt;
    QueryItem parsed{*name, std::nullopt};
    if (equals != std::string_view::npos) {
      auto value = percentDecode(item.substr(equals + 1));
      if (!value) return std::nullopt;
      parsed.value = *value;
    }
    items.push_back(std::move(parsed));
    start = end + 1;
  }
  return items;
}

std::optional<Components> splitURL(std::string_view url) {
  // Spaces and non-ASCII bytes were escaped before this call, so what fails here is a control
  // character or one of the listed marks.
  if (!std::all_of(url.begin(), url.end(), [](char c) { return allowedInURL(static_cast<unsigned char>(c)); })) {
    return std::nullopt;
  }
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || !validScheme(url.substr(0, colon))) return std::nullopt;
  Components parts;
  parts.scheme = std::string(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 1);
  // The fragment is cut before the query is looked for, because a "?" after "#" belongs to the
  // fragment: "show#a?q=b" has no query.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  std::optional<std::string_view> query;
  if (auto question = rest.find('?'); question != std::string_view::npos) {
    query = rest.substr(question + 1);
    rest = rest.substr(0, question);
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = std::min(rest.find('/'), rest.size());
    std::string_view authority = rest.substr(0, slash);
    rest = rest.substr(slash);
    // User information and a port are dropped, so neither can become part of the action:
    // "me@show:80" leaves "show".
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    if (auto portColon = authority.rfind(':'); portColon != std::string_view::npos) {
      authority = authority.substr(0, portColon);
    }
    auto host = percentDecode(authority);
    if (!host) return std::nullopt;
    parts.host = *host;
  }
  auto path = percentDecode(rest);
  if (!path) return std::nullopt;
  parts.path = *path;
  if (query) {
    auto items = parseQuery(*query);
    if (!items) return std::nullopt;
    parts.queryItems = std::move(*items);
  }
  return parts;
}

std::string actionOf(const Components& parts) {
  std::string_view action = parts.host ? std::string_view(*parts.host) : std::string_view(parts.path);
  while (!action.empty() && action.front() == '/') action.remove_prefix(1);
  while (!action.empty() && action.back() == '/') action.remove_suffix(1);
  return lower(action);
}

}  // namespace

std::string_view urlScheme(AppModeKind mode) { return mode == AppModeKind::dev ? "quorvel-dev" : "quorvel"; }

std::optional<URLRoute> parseURLRoute(std::string_view url, std::string_view scheme) {
  auto parts = splitURL(escapeRawBytes(url));
  // Only the URL's side is lowered, so the scheme passed in must already be lowercase, as the ones
  // from urlScheme are.
  if (!parts || lower(parts->scheme) != scheme) return std::nullopt;
  const std::string action = actionOf(*parts);
  if (action == "show") {
    for (const auto& item : parts->queryItems) {
      // The first "q" decides and later ones are ignored. "?q" and "?q=" both give an empty text.
      if (item.name == "q") return ShowRoute{item.value.value_or("")};
    }
    return ShowRoute{};
  }
  if (action == "add") {
    AddRoute route;
    for (const auto& item : parts->queryItems) {
      // Only absolute paths are kept. A relative path or an item with another name is skipped
      // without refusing the rest.
      if (item.name == "path" && item.value && item.value->starts_with('/')) route.paths.push_back(*item.value);
    }
    // With no usable path left there is nothing to add, so the URL counts as no route.
    if (route.paths.empty()) return std::nullopt;
    return route;
  }
  if (action == "settings") return SettingsRoute{};
  if (action == "account") return AccountRoute{};
  return std::nullopt;
}

std::optional<std::string> addRouteReviewParams(const AddRoute& route) {
  const nlohmann::json params{{"paths", route.paths}, {"source", "drop"}};
  try {
    // Decoding an escape such as "%FF" can leave bytes that are not UTF-8. The strict handler
    // throws on them, and the caller gets nothing rather than a path with replaced characters.
    return params.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::type_error&) {
    return std::nullopt;
  }
}

}  // namespace quorvel_app
