/*
 * Turns command-line arguments into requests and converts requests to and from the text sent
 * between instances. The format is one newline-ended line per request, either "reopen" or "url "
 * followed by the URL. encodeRequests and decodeRequests share the line constants and the sendable
 * check, so the two must change together.
 */
#include "quorvel_app/platform/instance_message.hpp"

#include <cctype>

namespace quorvel_app::platform {
namespace {

constexpr std::string_view kReopenLine = "reopen";
constexpr std::string_view kUrlPrefix = "url ";

// RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
bool beginsWithScheme(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front()))) return false;
  // "app:1" is accepted at index 3; "notes.txt" runs out without a colon, and "/tmp/a:b" already
  // failed on its first character.
  for (std::size_t i = 1; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ':') return true;
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

// A newline inside a URL would split it into two lines for the receiver.
bool sendable(std::string_view url) {
  return url.find('\n') == std::string_view::npos && url.find('\r') == std::string_view::npos &&
         url.find('\0') == std::string_view::npos;
}

}  // namespace

std::vector<std::string> urlArguments(const std::vector<std::string>& arguments,
                                      const std::function<bool(std::string_view)>& takesValue) {
  std::vector<std::string> urls;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (takesValue(argument)) {
      // Skips the option's value: if --profile takes one, "--profile x:y app:1" yields just app:1.
      ++i;
      continue;
    }
    if (beginsWithScheme(argument)) urls.push_back(argument);
  }
  return urls;
}

std::vector<InstanceRequest> requestsFromArguments(const std::vector<std::string>& arguments,
                                                   const std::function<bool(std::string_view)>& takesValue) {
  std::vector<InstanceRequest> requests;
  for (auto& url : urlArguments(arguments, takesValue)) requests.emplace_back(UrlRequest{std::move(url)});
  // Starting without URLs becomes a reopen, so the result is never empty.
  if (requests.empty()) requests.emplace_back(ReopenRequest{});
  return requests;
}

std::string encodeRequests(const std::vector<InstanceRequest>& requests) {
  std::string bytes;
  for (const auto& request : requests) {
    if (std::holds_alternative<ReopenRequest>(request)) {
      bytes.append(kReopenLine).push_back('\n');
    } else if (const auto& url = std::get<UrlRequest>(request).url; sendable(url)) {
      bytes.append(kUrlPrefix).append(url).push_back('\n');
    }
  }
  return bytes;
}

std::optional<std::vector<InstanceRequest>> decodeRequests(std::string_view bytes) {
  if (bytes.size() > kMaxInstanceMessageBytes) return std::nullopt;
  std::vector<InstanceRequest> requests;
  // No bytes at all give an empty list, not nullopt.
  while (!bytes.empty()) {
    const auto end = bytes.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // a delivery always ends with a full line
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end + 1);
    if (line == kReopenLine) {
      requests.emplace_back(ReopenRequest{});
    } else if (line.starts_with(kUrlPrefix) && sendable(line) && line.size() > kUrlPrefix.size()) {
      requests.emplace_back(UrlRequest{std::string(line.substr(kUrlPrefix.size()))});
    } else {
      // One bad line, such as "url " with nothing after it, rejects the whole message, earlier
      // requests included.
      return std::nullopt;
    }
  }
  return requests;
}

}  // namespace quorvel_app::platform
