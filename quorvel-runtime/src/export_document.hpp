#pragma once
// The export document commands.json, the library's own interchange format: every object's keys in ascending
// byte order, pretty printed with two spaces per level, non-ASCII text unescaped, no line break at the end.

#include <expected>
#include <string>
#include <vector>

#include "quorvel_core/command.hpp"

namespace quorvel_runtime {

// The rendered text, or the JSON writer's error text (for instance for a text that is not UTF-8).
std::expected<std::string, std::string> render_export_document(const std::vector<quorvel_core::Command>& commands);

}  // namespace quorvel_runtime
