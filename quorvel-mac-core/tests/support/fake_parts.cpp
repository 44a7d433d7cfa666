/*
 * Implements in-memory fakes that let a test drive the engine without touching the real system.
 * The platform fake answers from fields the test fills in and records the launch plans it
 * receives, taking one mutex around each access. The search fake turns index inputs into a new
 * FakeIndex, whose lookups are linear scans over those inputs, and builds launch plans straight
 * from its arguments.
 */
#include "support/fake_parts.hpp"

namespace quorvel_mac_core::testing {

std::optional<std::uint32_t> FakePlatform::mount_flags(const std::filesystem::path& path) const {
  std::lock_guard lock(mutex);
  auto it = flags.find(path.string());
  if (it == flags.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> FakePlatform::shortcut_names() const {
  std::lock_guard lock(mutex);
  return shortcuts;
}

Result<void> FakePlatform::open(const quorvel_mac_sys::LaunchPlan& plan) const {
  std::lock_guard lock(mutex);
  // The error is checked before the plan is recorded, so opened lists only successful launches. It
  // stays set and fails later calls too until the test clears it.
  if (open_error) return std::unexpected(*open_error);
  opened.push_back(plan);
  return {};
}

std::vector<items::Item> FakeIndex::search(std::string_view query, std::uint32_t limit,
                                           const std::optional<std::string>& habit) const {
  std::vector<items::Item> out;
  // The habit key goes first without being matched against the query, and it counts towards the
  // limit: with limit 1 it is the sole result.
  if (habit) {
    items::Item h;
    h.key = *habit;
    h.title = "habit";
    out.push_back(h);
  }
  for (const auto& dto : inputs.commands) {
    // A case-sensitive prefix test; an empty query matches every command.
    if (dto.command.alias.starts_with(query)) {
      items::Item item;
      item.key = "cmd:" + std::to_string(dto.command.id);
      item.title = dto.command.title;
      out.push_back(item);
    }
  }
  if (out.size() > limit) out.resize(limit);
  return out;
}

std::optional<items::Item> FakeIndex::item(std::string_view key) const {
  // Only the applications are scanned, so a key such as "cmd:7" from search is not resolved
  // through the commands.
  for (const auto& app : inputs.apps) {
    if (app.key == key) {
      items::Item item;
      item.key = app.key;
      item.title = app.title;
      return item;
    }
  }
  return std::nullopt;
}

std::optional<engine::SystemItemView> FakeIndex::system_item(std::string_view) const { return std::nullopt; }

Result<void> FakeSearch::load_system_items(const std::filesystem::path&) {
  if (fail_load) return std::unexpected(CoreError::from_io());
  return {};
}

std::shared_ptr<const engine::SearchIndex> FakeSearch::build(engine::IndexInputs inputs) const {
  ++builds;
  return std::make_shared<FakeIndex>(std::move(inputs));
}

std::optional<items::Item> FakeSearch::path_item(std::string_view query, const std::filesystem::path&) const {
  // Decided from the text alone, without looking at the disk: "/tmp" gives the key "path:/tmp",
  // while "~/a" gives nothing.
  if (!query.starts_with('/')) return std::nullopt;
  items::Item item;
  item.key = "path:" + std::string(query);
  item.kind = items::ItemKind::path;
  return item;
}

Result<quorvel_mac_sys::LaunchPlan> FakeSearch::plan_for_command(const command_type::CommandDto& command,
                                                                 const std::vector<std::string>& args,
                                                                 const AppResolver&) const {
  return quorvel_mac_sys::SpawnPlan{command.command.target, args, std::nullopt, {}};
}

Result<quorvel_mac_sys::LaunchPlan> FakeSearch::plan_for_shortcut(const std::string& name,
                                                                  const std::string& input) const {
  return quorvel_mac_sys::SpawnPlan{"/usr/bin/shortcuts", {"run", name, input}, std::nullopt, {}};
}

engine::EngineConfig quiet_config(const std::filesystem::path& data_dir, const std::filesystem::path& resources_dir) {
  engine::EngineConfig config;
  config.mode = Mode::dev;
  config.data_dir = data_dir;
  config.resources_dir = resources_dir;
  config.roots_override = std::vector<std::filesystem::path>{};
  config.scan_delay_ms = 3'600'000;
  return config;
}

}  // namespace quorvel_mac_core::testing
