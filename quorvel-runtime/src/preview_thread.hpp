#pragma once
// Named worker threads of the service that are not joined: the import previews. Each runs its builder with a
// copy of the library taken beforehand, so it never touches the shared index or the writer's store.

#include <exception>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "quorvel_core/command.hpp"
#include "quorvel_runtime/reply.hpp"

namespace quorvel_runtime {

// Starts a detached thread carrying `name`; a thread that cannot be started is the system's error text.
std::optional<std::string> start_named_thread(std::string name, std::function<void()> body);

// Runs `build(sender, live database path, commands)` on a new thread "quorvel-import-preview"; the builder sends
// exactly one reply on the sender.
template <class Preview, class Builder>
std::expected<Reply<Preview>, std::string> start_preview_thread(std::filesystem::path live,
                                                                std::vector<quorvel_core::Command> commands,
                                                                Builder build) {
  auto [sender, reply] = reply_channel<Preview>();
  // std::function needs a copyable target, so the single-use sender travels behind a shared pointer.
  auto job = std::make_shared<std::tuple<Builder, ReplySender<Preview>, std::vector<quorvel_core::Command>>>(
      std::move(build), std::move(sender), std::move(commands));
  auto failure = start_named_thread("quorvel-import-preview", [job, live = std::move(live)] {
    auto& [builder, reply_sender, snapshot] = *job;
    try {
      builder(std::move(reply_sender), live, std::move(snapshot));
    } catch (const std::exception&) {
      // A builder that fails unexpectedly drops the sender, which tells the caller no preview is coming.
    }
  });
  if (failure) return std::unexpected(std::move(*failure));
  return std::move(reply);
}

}  // namespace quorvel_runtime
