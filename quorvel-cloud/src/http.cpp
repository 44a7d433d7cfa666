/*
 * Looks up a response header by name, ignoring ASCII case, and returns the first match or none.
 */
#include "quorvel_cloud/http.hpp"

#include <algorithm>

namespace quorvel_cloud {

namespace {
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    // The lengths are compared first because this form of std::equal reads as many characters from
    // name as key has.
    if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(),
                                                [](char a, char b) { return ascii_lower(a) == ascii_lower(b); })) {
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace quorvel_cloud
