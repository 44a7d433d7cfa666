#pragma once
// What the views of a model subscribe to: each write that changes an observed property reports which one. Writes
// of the value a property already holds report nothing (the draft and the pending action report every write).
// Main thread only.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace quorvel_app::manager {

template <class Property>
class Observable {
 public:
  using Token = std::uint64_t;
  using Observer = std::function<void(Property)>;

  Token observe(Observer observer) {
    observers_.push_back({next_, std::move(observer)});
    return next_++;
  }
  void unobserve(Token token) {
    std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
  }

 protected:
  void notify(Property property) {
    // A copy, so an observer may unsubscribe (or subscribe) while being told.
    auto observers = observers_;
    for (const auto& [token, observer] : observers) observer(property);
  }
  template <class T>
  void assign(T& field, T value, Property property) {
    if (field == value) return;
    field = std::move(value);
    notify(property);
  }

 private:
  std::vector<std::pair<Token, Observer>> observers_;
  Token next_ = 1;
};

}  // namespace quorvel_app::manager
