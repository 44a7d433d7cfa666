#pragma once
// The frame of the engine–helper conversation: one compact JSON object per line, a request from the engine and
// exactly one response from the helper. The codec is a pure function over bytes, so either side (and a fuzzer)
// can feed it whatever arrived on the pipe.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel_sync::ipc {

// Longest line a reader accepts, line end not counted.
inline constexpr std::size_t max_line_bytes = 33'554'432;
// Nesting beyond this makes a line unreadable; no message of the protocol comes near it.
inline constexpr std::size_t max_json_depth = 128;
inline constexpr std::uint32_t protocol_version = 1;

struct ErrorBody {
  std::string code;
  std::string message;
  std::optional<nlohmann::json> details;  // never holds null: null reads as absent

  static ErrorBody make(std::string code, std::string message);
  // The communication failure: a line or message that cannot be read.
  static ErrorBody protocol();

  nlohmann::json write() const;  // keys in ascending order, as every generic value
  static std::optional<ErrorBody> read(const nlohmann::json& value);

  friend bool operator==(const ErrorBody&, const ErrorBody&) = default;
};

struct Request {
  std::uint64_t id = 0;
  std::string op;
  nlohmann::json args;
};

struct Response {
  std::uint64_t id = 0;
  bool ok = false;
  std::optional<nlohmann::json> result;
  std::optional<ErrorBody> error;

  static Response success(std::uint64_t id, nlohmann::json result);
  static Response failure(std::uint64_t id, ErrorBody error);

  // The result of a successful answer, or the error it carries; an answer that has neither is the
  // communication failure.
  std::expected<nlohmann::json, ErrorBody> into_result() const;

  template <class T>
  std::expected<T, ErrorBody> into_result() const {
    auto value = into_result();
    if (!value) return std::unexpected(std::move(value.error()));
    auto typed = T::read(*value);
    if (!typed) return std::unexpected(ErrorBody::protocol());
    return std::move(*typed);
  }
};

// One line: the message's compact JSON with its keys in declared order, then one line feed.
std::string encode_line(const Request& request);
std::string encode_line(const Response& response);

// The bytes of one line as read, line end included or not. The error is one of the protocol texts.
std::expected<Request, std::string> decode_request_line(std::string_view line);
std::expected<Response, std::string> decode_response_line(std::string_view line);

}  // namespace quorvel_sync::ipc
