#pragma once
// Reading a file that a bundle, a command or a link names: a FIFO, a device or a link there must never block the
// reader or lead it elsewhere, and a huge file is not read into memory.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace quorvel_app::kit {

// The whole content of `path` when it is a regular file (not a link to one) of at most `maxBytes`; nothing
// otherwise. Opened non-blocking, so a FIFO answers at once.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace quorvel_app::kit
