#pragma once
// A value derived from an index's records, made once by whichever thread needs it first, or handed over ready
// when it was carried from an earlier index.

#include <atomic>
#include <memory>
#include <mutex>

namespace quorvel_core::detail {

template <typename T>
class BuiltOnce {
 public:
  // `make` answers a std::unique_ptr<T>; it runs at most once, on the first call of get or set.
  template <typename Make>
  const T& get(Make make) {
    std::call_once(once_, [&] { keep(make()); });
    return *value_;
  }
  void set(std::unique_ptr<const T> made) {
    std::call_once(once_, [&] { keep(std::move(made)); });
  }
  // The value once it is made; null before.
  const T* ready() const { return done_.load(std::memory_order_acquire) ? value_.get() : nullptr; }

 private:
  void keep(std::unique_ptr<const T> made) {
    value_ = std::move(made);
    done_.store(true, std::memory_order_release);
  }

  std::once_flag once_;
  std::unique_ptr<const T> value_;
  std::atomic<bool> done_{false};
};

}  // namespace quorvel_core::detail
