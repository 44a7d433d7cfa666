// Engine events: what the engine tells the front end when something changed behind its back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace quorvel_mac_core {

namespace events {

struct CatalogChanged {
  std::uint64_t apps = 0;
  std::uint64_t added = 0;
  std::uint64_t removed = 0;
};
struct CommandsChanged {};
struct SettingsChanged {};
struct Warning {
  std::string message;
};
struct AccountChanged {};
// The fields of the sync status, in the order they are written.
struct SyncStatus {
  bool enabled = false;
  bool running = false;
  bool ok = false;
  bool paused = false;
  std::optional<std::string> error;
  std::string text;
  std::string tone;
  std::optional<std::int64_t> last_sync_ms;
};

}  // namespace events

using EngineEvent = std::variant<events::CatalogChanged, events::CommandsChanged, events::SettingsChanged,
                                 events::Warning, events::AccountChanged, events::SyncStatus>;

// Compact JSON: "type" first, then the event's members in declared order; absent optionals as null.
std::string event_json(const EngineEvent& event);

// The one object through which events leave the engine. Each emit is one synchronous delivery on the
// calling thread; an empty sink drops events.
class EventSink {
 public:
  using Deliver = std::function<void(const EngineEvent&)>;
  EventSink() = default;
  explicit EventSink(Deliver deliver) : deliver_(std::move(deliver)) {}
  void emit(const EngineEvent& event) const {
    if (deliver_) deliver_(event);
  }

 private:
  Deliver deliver_;
};

}  // namespace quorvel_mac_core
