/*
 * Lets engine tests control what the outside world reports and observe what the engine asks of it.
 * Tests fill the public fields of FakePlatform and FakeSearch, open the engine with them, and can
 * then inspect the recorded launches and the build count. FakeSearch::build produces a FakeIndex,
 * which owns its inputs and so stays usable independently of the search fake.
 */
#pragma once
// Fakes for the parts the engine is opened with.

#include <atomic>
#include <mutex>

#include "quorvel_mac_core/engine.hpp"

namespace quorvel_mac_core::testing {

class FakePlatform final : public engine::Platform {
 public:
  std::optional<std::uint32_t> mount_flags(const std::filesystem::path& path) const override;
  std::vector<std::string> shortcut_names() const override;
  std::vector<std::filesystem::path> spotlight_app_paths() const override { return {}; }
  std::optional<std::string> app_path_for_bundle_id(const std::string&) const override { return std::nullopt; }
  Result<void> open(const quorvel_mac_sys::LaunchPlan& plan) const override;
  Result<void> reveal(const std::filesystem::path&) const override { return {}; }

  // Held by the overrides that use the fields below; a test touching those fields while engine
  // threads may be running must lock it too. Mutable because the overrides are const.
  mutable std::mutex mutex;
  std::vector<std::string> shortcuts;
  std::map<std::string, std::uint32_t> flags;  // by path
  mutable std::vector<quorvel_mac_sys::LaunchPlan> opened;
  std::optional<CoreError> open_error;
};

// An index that remembers what it was built from and answers searches with the command aliases.
class FakeIndex final : public engine::SearchIndex {
 public:
  // Inside the initializer, the moved argument is the parameter, which hides the member of the
  // same name.
  explicit FakeIndex(engine::IndexInputs inputs) : inputs(std::move(inputs)) {}
  std::vector<items::Item> search(std::string_view query, std::uint32_t limit,
                                  const std::optional<std::string>& habit) const override;
  std::optional<items::Item> item(std::string_view key) const override;
  std::optional<engine::SystemItemView> system_item(std::string_view key) const override;
  engine::IndexInputs inputs;
};

class FakeSearch final : public engine::SearchServices {
 public:
  Result<void> load_system_items(const std::filesystem::path& resources_dir) override;
  std::vector<engine::SystemItemView> system_items() const override { return items; }
  std::shared_ptr<const engine::SearchIndex> build(engine::IndexInputs inputs) const override;
  std::optional<items::Item> path_item(std::string_view query, const std::filesystem::path& home) const override;
  Result<quorvel_mac_sys::LaunchPlan> plan_for_command(const command_type::CommandDto& command,
                                                       const std::vector<std::string>& args,
                                                       const AppResolver& resolver) const override;
  Result<quorvel_mac_sys::LaunchPlan> plan_for_shortcut(const std::string& name,
                                                        const std::string& input) const override;
  void schedule_input_cleanup(const quorvel_mac_sys::LaunchPlan&) const override {}

  // Shares its name with the items namespace; items::Item still resolves because lookup before ::
  // skips data members.
  std::vector<engine::SystemItemView> items;
  // Set it before load_system_items runs: the call then returns an I/O error and leaves items as
  // they are.
  bool fail_load = false;
  // Incremented from a const method, hence mutable, and atomic so that builds on different threads
  // are all counted.
  mutable std::atomic<int> builds{0};
};

// Development mode on these folders, no application folders, and the first scan an hour away.
engine::EngineConfig quiet_config(const std::filesystem::path& data_dir, const std::filesystem::path& resources_dir);

}  // namespace quorvel_mac_core::testing
