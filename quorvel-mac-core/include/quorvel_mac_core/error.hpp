// The engine's error value. Every fallible engine function answers one of these;
// the C boundary puts it into the envelope of a failed call.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvel_mac_core {

// Declared order matters: it is the order the codes are documented and compared in.
enum class ErrorCode {
  invalid_argument,
  not_found,
  conflict,
  busy,
  io,
  database,
  unsupported,
  internal,
  cloud,
};

// The lower-case JSON string of a code ("invalid_argument", …).
std::string_view error_code_name(ErrorCode code);
// The code named by its JSON string, or nothing for an unknown name.
std::optional<ErrorCode> error_code_from_name(std::string_view name);

struct CoreError {
  ErrorCode code = ErrorCode::internal;
  std::string message;                    // a finished Simplified Chinese sentence
  std::optional<std::string> cloud_code;  // only for code == cloud

  // An error of that code with that sentence and no cloud code.
  static CoreError make(ErrorCode code, std::string message);
  // Code "cloud" with the helper's or the service's own code.
  static CoreError cloud(std::string cloud_code, std::string message);
  // A file-system failure; the underlying description is not shown to the user.
  static CoreError from_io();
  // An SQLite failure; the underlying description is not shown to the user.
  static CoreError from_sqlite();
  // A failed call to the sync helper: its code becomes the cloud code, its details are dropped.
  static CoreError from_sync_call(std::string code, std::string message);

  // {"cloud_code"?, "code", "message"}; keys sorted because nlohmann::json orders them.
  nlohmann::json to_json() const;

  friend bool operator==(const CoreError&, const CoreError&) = default;
};

template <class T>
using Result = std::expected<T, CoreError>;

inline std::unexpected<CoreError> fail(ErrorCode code, std::string message) {
  return std::unexpected(CoreError::make(code, std::move(message)));
}

}  // namespace quorvel_mac_core
