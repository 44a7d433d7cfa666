#pragma once
// Observed state of the account model: a write that leaves the value equal stores nothing and tells no one; any
// other write stores and notifies every observer of the model. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvel_app::account {

class ChangeSignal {
 public:
  using Token = std::uint64_t;
  Token connect(std::function<void()> observer) {
    observers_.emplace_back(next_, std::move(observer));
    return next_++;
  }
  void disconnect(Token token) {
    std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
  }
  void notify() const {
    // A copy: an observer may connect or disconnect while it runs.
    auto observers = observers_;
    for (const auto& [token, observer] : observers) observer();
  }

 private:
  std::vector<std::pair<Token, std::function<void()>>> observers_;
  Token next_ = 1;
};

template <class T>
inline constexpr bool isOptional = false;
template <class T>
inline constexpr bool isOptional<std::optional<T>> = true;

struct NeverEqual {
  template <class T>
  bool operator()(const T&, const T&) const {
    return false;
  }
};

template <class T, class Equal = std::equal_to<>>
class Observed {
 public:
  explicit Observed(ChangeSignal& signal, T initial = T{}) : signal_(signal), value_(std::move(initial)) {}
  Observed(const Observed&) = delete;
  Observed& operator=(const Observed&) = delete;

  const T& operator()() const { return value_; }
  const T& get() const { return value_; }
  void set(T value) {
    if constexpr (isOptional<T>) {
      // Clearing needs no comparison (and gives the compiler no empty value to read).
      if (!value.has_value()) {
        if (!value_.has_value() && !std::is_same_v<Equal, NeverEqual>) return;
        value_.reset();
        signal_.notify();
        return;
      }
    }
    if (Equal{}(value_, value)) return;
    value_ = std::move(value);
    signal_.notify();
  }

 private:
  ChangeSignal& signal_;
  T value_;
};

}  // namespace quorvel_app::account
