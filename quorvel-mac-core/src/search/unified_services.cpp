/*
 * Connects the unified index, the system item catalog, path queries and launch plans to the
 * engine's search interface. A build joins the engine's inputs with the enabled system items,
 * makes an index and wraps it for the engine; a change of usage alone derives a new index from the
 * last one built. The catalog and the last index are pointers to const data, replaced under one
 * mutex and not edited in place. The catalog starts empty, so load_system_items has to succeed
 * before system items show up in a list or a build.
 */
#include "quorvel_mac_core/unified_services.hpp"

#include <limits>
#include <mutex>

#include "launch/launch.hpp"
#include "quorvel_mac_core/search.hpp"
#include "quorvel_mac_core/system_items.hpp"
#include "search/path_query.hpp"

namespace quorvel_mac_core::search {
namespace {

using engine::SystemItemView;
using system_items::SystemItem;

SystemItemView view_of(const SystemItem& item) {
  SystemItemView view;
  view.id = item.id;
  view.title = item.title;
  view.dangerous = item.dangerous;
  if (const auto* url = std::get_if<system_items::OpenUrlAction>(&item.action)) {
    view.action = SystemItemView::Action::open_url;
    view.url = url->url;
  } else if (const auto* spawn = std::get_if<system_items::SpawnAction>(&item.action)) {
    view.action = SystemItemView::Action::spawn;
    view.program = spawn->program;
    view.args = spawn->args;
  } else {
    // The engine answers an internal item with the window name, carried in `url`.
    view.action = SystemItemView::Action::internal;
    // std::get throws if the action holds another alternative, so a new kind of action needs its
    // own branch above this one.
    view.url = std::get<system_items::InternalAction>(item.action).window;
  }
  return view;
}

// Converts an unsigned count to the signed type used by CommandUsage. A value above
// 9223372036854775807 becomes exactly that maximum, where a plain cast would turn it negative.
std::int64_t clamped(std::uint64_t value) {
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(std::min(value, max));
}

std::map<std::string, quorvel_core::CommandUsage> usage_of(const std::map<std::string, macdb::ItemUsage>& usage) {
  std::map<std::string, quorvel_core::CommandUsage> out;
  for (const auto& [key, value] : usage) {
    out.emplace(key, quorvel_core::CommandUsage{clamped(value.launch_count), clamped(value.last_launch_ms)});
  }
  return out;
}

// A read-only face of one UnifiedIndex. It shares ownership of the index, so whoever holds this
// object can go on searching the same version after a newer one has been built.
class PublishedIndex final : public engine::SearchIndex {
 public:
  explicit PublishedIndex(std::shared_ptr<const UnifiedIndex> index) : index_(std::move(index)) {}

  std::vector<items::Item> search(std::string_view query, std::uint32_t limit,
                                  const std::optional<std::string>& habit) const override {
    return index_->search(query, limit, habit);
  }
  std::optional<items::Item> item(std::string_view key) const override { return index_->item(key); }
  std::optional<SystemItemView> system_item(std::string_view key) const override {
    auto found = index_->system_item(key);
    if (!found) return std::nullopt;
    return view_of(*found);
  }

 private:
  std::shared_ptr<const UnifiedIndex> index_;
};

class UnifiedServices final : public engine::SearchServices {
 public:
  // The catalog is replaced only after a successful load; on an error the earlier one stays in
  // use. Loading happens before the lock is taken, so it does not hold up readers. An index that
  // is already built keeps its old items until the next build.
  Result<void> load_system_items(const std::filesystem::path& resources_dir) override {
    auto loaded = system_items::load_catalog(resources_dir);
    if (!loaded) return std::unexpected(loaded.error());
    std::lock_guard lock(mutex_);
    system_items_ = std::make_shared<const std::vector<SystemItem>>(std::move(*loaded));
    return {};
  }

  std::vector<SystemItemView> system_items() const override {
    std::vector<SystemItemView> out;
    for (const SystemItem& item : *catalog()) out.push_back(view_of(item));
    return out;
  }

  std::shared_ptr<const engine::SearchIndex> build(engine::IndexInputs inputs) const override {
    Sources sources;
    sources.commands = std::move(inputs.commands);
    sources.command_records = std::move(inputs.command_records);
    sources.bindings = std::move(inputs.bindings);
    sources.apps = std::move(inputs.apps);
    for (const SystemItem& item : *catalog()) {
      // Enabled or not is settled here, at build time, so a changed setting reaches searches only
      // through another build.
      if (system_items::is_enabled(item, inputs.disabled_system_items, inputs.enabled_dangerous_system_items)) {
        sources.system_items.push_back(item);
      }
    }
    sources.shortcuts = std::move(inputs.shortcuts);
    sources.usage = usage_of(inputs.usage);
    sources.hidden = std::move(inputs.hidden);

    std::shared_ptr<const UnifiedIndex> previous;
    {
      // The lock is held just long enough to copy the pointer, and once more to store the result,
      // so a long build does not block the other methods. If two builds overlap, the one that
      // stores last becomes the base for with_usage.
      std::lock_guard lock(mutex_);
      previous = last_built_;
    }
    auto built = UnifiedIndex::build(std::move(sources), previous);
    {
      std::lock_guard lock(mutex_);
      last_built_ = built;
    }
    return std::make_shared<PublishedIndex>(std::move(built));
  }

  bool takes_records() const override { return true; }

  std::shared_ptr<const engine::SearchIndex> with_usage(std::map<std::string, macdb::ItemUsage> usage) const override {
    // Unlike in build, the lock covers the whole rebuild. Two usage updates therefore cannot start
    // from the same base, and no build can store its index between the read and the write of
    // last_built_.
    std::lock_guard lock(mutex_);
    // Null tells the caller that nothing has been built yet, so there are no entries to take over.
    if (!last_built_) return nullptr;
    last_built_ = UnifiedIndex::with_usage(last_built_, usage_of(usage));
    return std::make_shared<PublishedIndex>(last_built_);
  }

  // Makes an item straight from the typed text without consulting the index. An empty result means
  // that the query did not parse as a path.
  std::optional<items::Item> path_item(std::string_view query, const std::filesystem::path& home) const override {
    auto path = path_query::parse(query, home);
    if (!path) return std::nullopt;
    return path_query::item(*path, home);
  }

  Result<quorvel_mac_sys::LaunchPlan> plan_for_command(const command_type::CommandDto& command,
                                                       const std::vector<std::string>& args,
                                                       const AppResolver& resolver) const override {
    return launch::plan_for_command(command, args, resolver);
  }

  Result<quorvel_mac_sys::LaunchPlan> plan_for_shortcut(const std::string& name,
                                                        const std::string& input) const override {
    return launch::plan_for_shortcut(name, input);
  }

  void schedule_input_cleanup(const quorvel_mac_sys::LaunchPlan& plan) const override {
    launch::schedule_input_cleanup(plan);
  }

 private:
  std::shared_ptr<const std::vector<SystemItem>> catalog() const {
    std::lock_guard lock(mutex_);
    return system_items_;
  }

  // Guards the two pointers below. It is mutable because const methods lock it, and last_built_ is
  // mutable because build and with_usage are const but still record their result.
  mutable std::mutex mutex_;
  // Starts as an empty list and not as null, so catalog() can be dereferenced before anything has
  // been loaded.
  std::shared_ptr<const std::vector<SystemItem>> system_items_ = std::make_shared<const std::vector<SystemItem>>();
  // The last index built, whose entries a usage-only rebuild takes over.
  mutable std::shared_ptr<const UnifiedIndex> last_built_;
};

}  // namespace

// Each call makes a separate instance with its own catalog and its own last index.
std::shared_ptr<engine::SearchServices> make_search_services() { return std::make_shared<UnifiedServices>(); }

}  // namespace quorvel_mac_core::search
