// Which secret store holds the protection key. The choice is made once, when a key is first had, and written to
// a small file beside the key file; later runs use that store only. A run in which the recorded store does not
// answer then fails clearly instead of making a new key in the other store, which would leave every sealed key
// file unreadable and sign the user out.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "quorvel_core/atomic_file.hpp"
#include "quorvel_mac_sync/secret_store.hpp"

namespace quorvel_mac_sync {
namespace {

constexpr std::string_view secret_service_choice = "secret-service";
constexpr std::string_view key_file_choice = "key-file";

class UnavailableStore final : public SecretStore {
 public:
  explicit UnavailableStore(std::string reason) : reason_(std::move(reason)) {}
  std::expected<std::optional<ProtectionKey>, std::string> load() override { return std::unexpected(reason_); }
  std::expected<void, std::string> store(const ProtectionKey&) override { return std::unexpected(reason_); }

 private:
  std::string reason_;
};

// Writes the choice the first time the store is seen to hold a key.
class RecordingStore final : public SecretStore {
 public:
  RecordingStore(std::unique_ptr<SecretStore> inner, std::string_view choice, std::filesystem::path record)
      : inner_(std::move(inner)), choice_(choice), record_(std::move(record)) {}

  std::expected<std::optional<ProtectionKey>, std::string> load() override {
    auto loaded = inner_->load();
    if (loaded && *loaded) remember();
    return loaded;
  }
  std::expected<void, std::string> store(const ProtectionKey& key) override {
    auto stored = inner_->store(key);
    if (stored) remember();
    return stored;
  }

 private:
  void remember() {
    if (remembered_) return;
    // Without the record a later run chooses again as this one did; the key itself is safe either way.
    const std::filesystem::path folder = record_.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder.parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
    remembered_ =
        quorvel_core::write_file_atomically(record_, std::string(choice_) + "\n", {.temp_suffix = ".tmp", .mode = 0600})
            .has_value();
  }

  std::unique_ptr<SecretStore> inner_;
  std::string_view choice_;
  std::filesystem::path record_;
  bool remembered_ = false;
};

// The recorded choice: none when there is no record yet; an unreadable record is reported.
std::expected<std::optional<std::string>, std::string> read_choice(const std::filesystem::path& record) {
  const int fd = ::open(record.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>{};
    return std::unexpected("cannot open " + record.string() + ": " + std::strerror(errno));
  }
  std::array<char, 64> buffer{};
  const ssize_t n = ::read(fd, buffer.data(), buffer.size());
  const int error = errno;
  ::close(fd);
  if (n < 0) return std::unexpected("cannot read " + record.string() + ": " + std::strerror(error));
  std::string text(buffer.data(), static_cast<std::size_t>(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return std::optional<std::string>(std::move(text));
}

}  // namespace

std::filesystem::path store_record_file(const std::filesystem::path& key_file) {
  return key_file.parent_path() / "sync-protection.store";
}

std::unique_ptr<SecretStore> open_recorded_store(const std::filesystem::path& key_file,
                                                 const ServiceConnector& connect) {
  const std::filesystem::path record = store_record_file(key_file);
  auto choice = read_choice(record);
  if (!choice) return std::make_unique<UnavailableStore>(choice.error());
  if (!*choice) {
    if (auto service = connect()) {
      return std::make_unique<RecordingStore>(std::move(service), secret_service_choice, record);
    }
    return std::make_unique<RecordingStore>(std::make_unique<KeyFileSecretStore>(key_file), key_file_choice, record);
  }
  if (**choice == key_file_choice) return std::make_unique<KeyFileSecretStore>(key_file);
  if (**choice == secret_service_choice) {
    if (auto service = connect()) return service;
    return std::make_unique<UnavailableStore>("the Secret Service that holds the protection key does not answer");
  }
  return std::make_unique<UnavailableStore>("unknown secret store recorded in " + record.string());
}

}  // namespace quorvel_mac_sync
