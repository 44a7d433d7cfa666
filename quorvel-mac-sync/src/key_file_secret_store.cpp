#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "quorvel_core/atomic_file.hpp"
#include "quorvel_mac_sync/secret_store.hpp"

namespace quorvel_mac_sync {
namespace {

std::string describe(std::string_view what, const std::filesystem::path& path, int error) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// Creates the folder and its missing parents; the last one (ours) is kept to its owner.
std::expected<void, std::string> make_private_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder.parent_path(), ec);
  if (ec) return std::unexpected("cannot create " + folder.parent_path().string() + ": " + ec.message());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(describe("cannot create", folder, errno));
  if (::chmod(folder.c_str(), 0700) != 0) return std::unexpected(describe("cannot restrict", folder, errno));
  return {};
}

}  // namespace

std::expected<std::optional<ProtectionKey>, std::string> KeyFileSecretStore::load() {
  int fd = ::open(file_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<ProtectionKey>{};
    return std::unexpected(describe("cannot open", file_, errno));
  }
  // One byte more than a key, so that a longer file is told apart from a key.
  std::array<std::uint8_t, ProtectionKey::size() + 1> buffer{};
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    ssize_t n = ::read(fd, buffer.data() + filled, buffer.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      sodium_memzero(buffer.data(), buffer.size());
      return std::unexpected(describe("cannot read", file_, error));
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  ::close(fd);
  std::optional<ProtectionKey> key;
  // Content of another length is no key: whatever was sealed under it cannot be opened anyway.
  if (filled == ProtectionKey::size())
    key.emplace(std::span<const std::uint8_t, ProtectionKey::size()>(buffer.data(), ProtectionKey::size()));
  sodium_memzero(buffer.data(), buffer.size());
  return key;
}

std::expected<void, std::string> KeyFileSecretStore::store(const ProtectionKey& key) {
  if (auto folder = make_private_folder(file_.parent_path()); !folder) return folder;
  std::string_view bytes(reinterpret_cast<const char*>(key.data()), key.size());
  return quorvel_core::write_file_atomically(file_, bytes, {.temp_suffix = ".tmp", .mode = 0600});
}

std::filesystem::path default_key_file(const std::filesystem::path& home, const char* xdg_data_home) {
  std::filesystem::path data = home / ".local" / "share";
  if (xdg_data_home != nullptr && *xdg_data_home != '\0') {
    std::filesystem::path given(xdg_data_home);
    // The XDG rules ignore a relative value.
    if (given.is_absolute()) data = given;
  }
  return data / "quorvel" / "sync-protection.key";
}

}  // namespace quorvel_mac_sync
