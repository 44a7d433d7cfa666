#pragma once
// What a second start of the program hands to the running instance of the same data folder: "reopen" (it was
// started again without anything to do) or the URLs it was given. One request per line.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvel_app::platform {

struct ReopenRequest {
  bool operator==(const ReopenRequest&) const = default;
};
struct UrlRequest {
  std::string url;
  bool operator==(const UrlRequest&) const = default;
};
using InstanceRequest = std::variant<ReopenRequest, UrlRequest>;

// Upper bound of one delivery; a peer sending more is cut off and nothing of it is carried out.
inline constexpr std::size_t kMaxInstanceMessageBytes = 64 * 1024;

// The requests of a second start: its URL arguments (every argument that begins with a scheme and ":" and is no
// option's value), or one reopen when it has none. `arguments` excludes the program path; `takesValue` says
// which option names consume the next argument.
std::vector<InstanceRequest> requestsFromArguments(const std::vector<std::string>& arguments,
                                                   const std::function<bool(std::string_view)>& takesValue);

// The URL arguments alone (what the running program itself handles when it was started with one).
std::vector<std::string> urlArguments(const std::vector<std::string>& arguments,
                                      const std::function<bool(std::string_view)>& takesValue);

// Lines "reopen" and "url <text>". A URL holding a line break or a NUL cannot be sent and is dropped.
std::string encodeRequests(const std::vector<InstanceRequest>& requests);

// The requests of a whole delivery; nothing when any line is malformed or the delivery is too long.
std::optional<std::vector<InstanceRequest>> decodeRequests(std::string_view bytes);

}  // namespace quorvel_app::platform
