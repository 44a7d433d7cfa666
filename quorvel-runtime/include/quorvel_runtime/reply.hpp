#pragma once
// Single-use reply channels between a caller and the writer thread. Sending never blocks, a reply is never lost
// while the caller waits, and a reply to a caller that stopped waiting is simply dropped.

#include <chrono>
#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace quorvel_runtime {

// What the writer answers: the outcome, or a finished Chinese sentence.
template <class T>
using Answer = std::expected<T, std::string>;

namespace detail {

template <class T>
struct ReplySlot {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<Answer<T>> answer;
  bool closed = false;  // the sending end is gone, with or without an answer
};

}  // namespace detail

template <class T>
class ReplySender {
 public:
  explicit ReplySender(std::shared_ptr<detail::ReplySlot<T>> slot) : slot_(std::move(slot)) {}
  ReplySender(ReplySender&&) noexcept = default;
  ReplySender& operator=(ReplySender&& other) noexcept {
    if (this != &other) {
      close();
      slot_ = std::move(other.slot_);
    }
    return *this;
  }
  ReplySender(const ReplySender&) = delete;
  ReplySender& operator=(const ReplySender&) = delete;
  // A sender dropped without an answer tells the waiting caller that none will come.
  ~ReplySender() { close(); }

  void send(Answer<T> answer) && {
    if (!slot_) return;
    {
      std::lock_guard lock(slot_->mutex);
      slot_->answer = std::move(answer);
      slot_->closed = true;
    }
    slot_->changed.notify_all();
    slot_.reset();
  }

 private:
  void close() {
    if (!slot_) return;
    {
      std::lock_guard lock(slot_->mutex);
      slot_->closed = true;
    }
    slot_->changed.notify_all();
    slot_.reset();
  }

  std::shared_ptr<detail::ReplySlot<T>> slot_;
};

template <class T>
class Reply {
 public:
  explicit Reply(std::shared_ptr<detail::ReplySlot<T>> slot) : slot_(std::move(slot)) {}

  // Waits without a limit. Nothing when the writer ended without answering.
  std::optional<Answer<T>> wait() {
    std::unique_lock lock(slot_->mutex);
    slot_->changed.wait(lock, [&] { return slot_->closed; });
    return take();
  }

  // Waits at most `limit`. Nothing when no answer came in time or the writer ended without answering.
  std::optional<Answer<T>> wait_for(std::chrono::nanoseconds limit) {
    std::unique_lock lock(slot_->mutex);
    slot_->changed.wait_for(lock, limit, [&] { return slot_->closed; });
    return take();
  }

 private:
  std::optional<Answer<T>> take() {
    std::optional<Answer<T>> answer = std::move(slot_->answer);
    slot_->answer.reset();
    return answer;
  }

  std::shared_ptr<detail::ReplySlot<T>> slot_;
};

template <class T>
std::pair<ReplySender<T>, Reply<T>> reply_channel() {
  auto slot = std::make_shared<detail::ReplySlot<T>>();
  return {ReplySender<T>(slot), Reply<T>(slot)};
}

}  // namespace quorvel_runtime
