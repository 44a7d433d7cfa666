#pragma once
// A minimal observer list for the window models: views connect, the model emits after a change.
// Main thread only. Handlers may connect or disconnect while an emit runs.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quorvel_app {

template <class... Args>
class Signal {
 public:
  using Handler = std::function<void(Args...)>;

  std::uint64_t connect(Handler handler) {
    const std::uint64_t id = ++lastId_;
    handlers_->push_back({id, std::make_shared<Handler>(std::move(handler))});
    return id;
  }

  void disconnect(std::uint64_t id) {
    std::erase_if(*handlers_, [id](const Entry& e) { return e.id == id; });
  }

  void notify(Args... args) const {
    const auto snapshot = *handlers_;  // a handler may change the list
    for (const Entry& entry : snapshot) {
      const bool stillConnected =
          std::any_of(handlers_->begin(), handlers_->end(), [&](const Entry& e) { return e.id == entry.id; });
      if (stillConnected) (*entry.handler)(args...);
    }
  }

 private:
  struct Entry {
    std::uint64_t id;
    std::shared_ptr<Handler> handler;
  };
  std::uint64_t lastId_ = 0;
  std::shared_ptr<std::vector<Entry>> handlers_ = std::make_shared<std::vector<Entry>>();
};

}  // namespace quorvel_app
