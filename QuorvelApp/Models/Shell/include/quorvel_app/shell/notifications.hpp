#pragma once
// In-app notifications: the app posts them when the matching engine events arrive, and windows observe them.
// Main thread only; observers run synchronously inside post(), in registration order.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_app {

namespace notification {
inline constexpr std::string_view commandsChanged = "QuorvelCommandsChanged";
inline constexpr std::string_view settingsChanged = "QuorvelSettingsChanged";
inline constexpr std::string_view accountChanged = "QuorvelAccountChanged";
inline constexpr std::string_view syncStatus = "QuorvelSyncStatus";  // object: the SyncStatus
}  // namespace notification

class NotificationCenter {
 public:
  using Token = std::uint64_t;
  using Observer = std::function<void(const std::any& object)>;

  // The process-wide centre.
  static NotificationCenter& shared();

  Token observe(std::string_view name, Observer observer);
  void remove(Token token);
  void post(std::string_view name, const std::any& object = {});

 private:
  struct Entry {
    Token token;
    std::string name;
    Observer observer;
  };
  std::vector<Entry> entries_;
  Token next_ = 1;
};

}  // namespace quorvel_app
