/*
 * Delivers an object to the observers registered under a name, synchronously and in registration
 * order. Each registration gets its own token, which remove uses to find it again.
 */
#include "quorvel_app/shell/notifications.hpp"

#include <algorithm>

namespace quorvel_app {

NotificationCenter& NotificationCenter::shared() {
  static NotificationCenter center;
  return center;
}

NotificationCenter::Token NotificationCenter::observe(std::string_view name, Observer observer) {
  const Token token = next_++;
  entries_.push_back(Entry{token, std::string(name), std::move(observer)});
  return token;
}

void NotificationCenter::remove(Token token) {
  std::erase_if(entries_, [token](const Entry& entry) { return entry.token == token; });
}

void NotificationCenter::post(std::string_view name, const std::any& object) {
  // Observers may add or remove observers while they run; work on a copy of the matching entries.
  std::vector<Entry> matching;
  std::copy_if(entries_.begin(), entries_.end(), std::back_inserter(matching),
               [name](const Entry& entry) { return entry.name == name; });
  for (const auto& entry : matching) {
    // The copy can be out of date by now: an observer removed by an earlier one in this round is
    // skipped, while one added during the round first hears the next post.
    const bool stillObserving = std::any_of(entries_.begin(), entries_.end(),
                                            [&](const Entry& current) { return current.token == entry.token; });
    if (stillObserving) entry.observer(object);
  }
}

}  // namespace quorvel_app
