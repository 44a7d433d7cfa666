/*
 * Walks the arguments once, an option and its value at a time, filling one optional string per
 * option, then checks the collected values and builds the CommandLine. Options may come in any
 * order. The first error ends the work, so a mistake in the argument list is reported before a bad
 * server address, and that before a bad install id.
 */
#include "quorvel_sync_gateway/command_line.hpp"

#include <algorithm>
#include <array>

#include "quorvel_cloud/texts.hpp"
#include "quorvel_sync_gateway/texts.hpp"

namespace quorvel_sync_gateway {

using quorvel_cloud::texts::fill_text;

namespace {

inline constexpr std::string_view data_dir_option = "--data-dir";
inline constexpr std::string_view install_id_option = "--install-id";
inline constexpr std::string_view server_option = "--server";
inline constexpr std::size_t max_install_id_bytes = 64;

// Refuses anything that begins with "--", so a forgotten value does not swallow the next option:
// "--data-dir --server x" reports --data-dir as lacking its value. A lone "-" passes.
bool usable_value(std::string_view value) { return !value.empty() && !(value.size() >= 2 && value.starts_with("--")); }

// An empty id would pass here; usable_value has already refused it.
bool valid_install_id(std::string_view id) {
  if (id.size() > max_install_id_bytes) return false;
  return std::ranges::all_of(id, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

}  // namespace

std::expected<CommandLine, std::string> parse_command_line(std::span<const std::string> args) {
  std::optional<std::string> data_dir;
  std::optional<std::string> install_id;
  std::optional<std::string> server;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    std::optional<std::string>* slot = nullptr;
    if (option == data_dir_option) {
      slot = &data_dir;
    } else if (option == install_id_option) {
      slot = &install_id;
    } else if (option == server_option) {
      slot = &server;
    } else {
      return std::unexpected(fill_text(texts::unknown_argument, {option}));
    }
    // Tested before the value, so "--server a --server" is a repeated argument, not a missing
    // value.
    if (slot->has_value()) return std::unexpected(fill_text(texts::repeated_argument, {option}));
    if (i + 1 >= args.size() || !usable_value(args[i + 1])) {
      return std::unexpected(fill_text(texts::missing_value, {option}));
    }
    *slot = args[++i];
  }
  if (!data_dir) return std::unexpected(std::string(texts::missing_data_dir));
  auto url =
      quorvel_cloud::ServerUrl::parse(server ? std::string_view(*server) : quorvel_cloud::default_cloud_endpoint);
  if (!url) return std::unexpected(std::move(url.error()));
  if (install_id && !valid_install_id(*install_id)) return std::unexpected(std::string(texts::invalid_install_id));
  return CommandLine{std::move(*data_dir), std::move(install_id), std::move(*url)};
}

}  // namespace quorvel_sync_gateway
