#include "quorvel_sync_gateway/run.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "quorvel_cloud/secret.hpp"
#include "quorvel_sync_gateway/command_line.hpp"
#include "quorvel_sync_gateway/dispatch.hpp"
#include "quorvel_sync_gateway/line_reader.hpp"
#include "quorvel_sync_gateway/state.hpp"

namespace quorvel_sync_gateway {

namespace ipc = quorvel_sync::ipc;

namespace {

class DescriptorSource final : public ByteSource {
 public:
  explicit DescriptorSource(int fd) : fd_(fd) {}

  std::expected<std::size_t, int> read(std::span<char> buffer) override {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return std::unexpected(errno);
    }
  }

 private:
  int fd_;
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Start-up reads what an earlier run kept. Anything unreadable is left on disk untouched and the helper simply
// starts without it; the next sign-in or unlock writes fresh files.
void load_kept_secrets(StateInit& init) {
  if (!init.key_store) return;
  auto session = init.key_store->load_session();
  if (!session || !*session) return;
  init.session = std::move(**session);
  auto key = init.key_store->load_master_key(init.session->account_id);
  if (key && *key) init.master_key = **key;
}

std::optional<quorvel_cloud::update::PublicKey> release_key(const GatewayPlatform& platform) {
  if (platform.release_public_key) return platform.release_public_key;
  auto built_in = quorvel_cloud::update::release_public_key();
  if (!built_in) return std::nullopt;
  return *built_in;
}

// Arguments may hold passwords, sign-in codes and recovery keys; their texts are zeroed before they are freed.
void wipe_strings(nlohmann::json& value) {
  if (value.is_string()) {
    quorvel_cloud::wipe(value.get_ref<std::string&>());
  } else if (value.is_structured()) {
    for (auto& element : value) wipe_strings(element);
  }
}

ipc::Response answer(State& state, const ReadLine& line, bool& shutdown) {
  if (line.kind == ReadLine::Kind::OverLong) return ipc::Response::failure(0, ErrorBody::protocol());
  auto request = request_from_line(line.bytes);
  if (!request) return ipc::Response::failure(request.error(), ErrorBody::protocol());
  Dispatched dispatched = dispatch(state, *request);
  wipe_strings(request->args);
  shutdown = dispatched.shutdown;
  return std::move(dispatched.response);
}

}  // namespace

int run(std::span<const std::string> args, GatewayPlatform platform, RunIo io) {
  // A reader that went away must show up as a failed write (status 1), not as a signal that kills the helper.
  std::signal(SIGPIPE, SIG_IGN);

  auto command_line = parse_command_line(args);
  if (!command_line) {
    (void)write_all(io.error_fd, command_line.error() + "\n");
    return 2;
  }

  StateInit init{command_line->server, nullptr, std::nullopt, std::nullopt, {}, release_key(platform)};
  if (command_line->install_id && platform.key_store_factory) {
    init.key_store = platform.key_store_factory(command_line->data_dir, *command_line->install_id);
  }
  load_kept_secrets(init);
  init.platform = std::move(platform);
  State state(std::move(init));

  DescriptorSource input(io.input_fd);
  LineReader reader(input);
  for (;;) {
    const ReadLine line = reader.next();
    if (line.kind == ReadLine::Kind::End) return 0;
    if (line.kind == ReadLine::Kind::Failed) return 1;
    bool shutdown = false;
    ipc::Response response = answer(state, line, shutdown);
    std::string encoded = ipc::encode_line(response);
    const bool written = write_all(io.output_fd, encoded);
    // A new recovery key leaves the helper only in this one line.
    quorvel_cloud::wipe(encoded);
    if (response.result) wipe_strings(*response.result);
    if (!written) return 1;
    if (shutdown) return 0;
  }
}

}  // namespace quorvel_sync_gateway
