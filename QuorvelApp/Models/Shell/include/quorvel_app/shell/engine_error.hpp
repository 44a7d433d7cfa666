#pragma once
// The one error the engine wrapper reports, and the result type of every engine call.

#include <expected>
#include <optional>
#include <string>

namespace quorvel_app {

struct EngineError {
  std::string code;
  std::string message;  // a finished Chinese sentence meant for the user
  std::optional<std::string> cloudCode;
  // For failures made on the front-end side (decoding, parsing): what went wrong, for logs only.
  std::string detail;

  // "code: message", the form start-up logs.
  std::string text() const;

  // Errors made on the front-end side always carry the code "internal" and no cloud code.
  static EngineError internal(std::string message, std::string detail = {});
  // A reply or parameter that does not fit its record: shown to the user as "返回数据格式不正确".
  static EngineError badFormat(std::string detail);

  friend bool operator==(const EngineError& a, const EngineError& b) {
    return a.code == b.code && a.message == b.message && a.cloudCode == b.cloudCode;
  }
};

template <class T>
using EngineResult = std::expected<T, EngineError>;

}  // namespace quorvel_app
