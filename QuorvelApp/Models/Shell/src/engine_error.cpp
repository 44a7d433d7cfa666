/*
 * Builds errors with the code "internal" and no cloud code; badFormat goes through internal with a
 * fixed message and puts the specifics in detail, which text() leaves out.
 */
#include "quorvel_app/shell/engine_error.hpp"

#include "quorvel_app/shell/texts.hpp"

namespace quorvel_app {

std::string EngineError::text() const { return code + ": " + message; }

EngineError EngineError::internal(std::string message, std::string detail) {
  return EngineError{"internal", std::move(message), std::nullopt, std::move(detail)};
}

EngineError EngineError::badFormat(std::string detail) {
  return internal(std::string(texts::badFormat), std::move(detail));
}

}  // namespace quorvel_app
