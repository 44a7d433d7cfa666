/*
 * Keeps the session and the master key as files in a "sync" folder below the data directory, with
 * their content passed through the protector on the way in and out. The typed methods turn a
 * session into JSON, or a master key and its account id into bytes, and leave the disk work to
 * `save`, `load` and `remove`. An absent file comes back as an empty optional, content that cannot
 * be used as an `unusable` error, and a system failure as a finished sentence.
 */
#include "quorvel_mac_sync/file_key_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "quorvel_core/atomic_file.hpp"
#include "quorvel_core/strict_json.hpp"
#include "quorvel_mac_sync/texts.hpp"

namespace quorvel_mac_sync {
namespace {

using quorvel_cloud::Bytes;
using quorvel_cloud::SecretBytes;
using quorvel_cloud::crypto::MasterKey;
using quorvel_sync_gateway::KeyStoreError;

KeyStoreError failure(std::string_view message, int error_number) {
  return KeyStoreError::failure(with_error_kind(message, error_number));
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Overwrites a string value of a JSON object before the object lets it go.
void wipe_member(nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it != object.end() && it->is_string()) quorvel_cloud::wipe(it->get_ref<std::string&>());
}

}  // namespace

FileKeyStore::FileKeyStore(const std::filesystem::path& data_dir, std::unique_ptr<SecretProtector> protector)
    : dir_(data_dir / "sync"), protector_(std::move(protector)) {}

FileKeyStore::KeyResult<std::optional<SecretBytes>> FileKeyStore::load(std::string_view name) {
  std::filesystem::path file = dir_ / name;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // No file, or no folder yet, is the normal state before the first save and after a removal, so
    // it is not an error.
    if (errno == ENOENT) return std::optional<SecretBytes>{};
    return std::unexpected(failure(texts::cannot_read_key, errno));
  }
  Bytes stored;
  std::uint8_t chunk[4096];
  int error = 0;
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Kept in a variable because `close` and the wipes below may change errno before the message
      // is built.
      error = errno;
      break;
    }
    if (n == 0) break;
    stored.insert(stored.end(), chunk, chunk + n);
  }
  ::close(fd);
  quorvel_cloud::wipe(chunk, sizeof chunk);
  if (error != 0) {
    quorvel_cloud::wipe(stored);
    return std::unexpected(failure(texts::cannot_read_key, error));
  }
  // An empty file differs from an absent one: FileProtector refuses content of four bytes or
  // fewer, so it ends as `unusable` rather than as no value.
  auto content = protector_->unprotect(stored);
  // The plain form of earlier versions holds the secret itself.
  quorvel_cloud::wipe(stored);
  if (!content) return std::unexpected(KeyStoreError::unusable());
  return std::optional<SecretBytes>(std::move(*content));
}

FileKeyStore::KeyResult<void> FileKeyStore::save(std::string_view name, std::span<const std::uint8_t> content) {
  std::error_code ec;
  // Makes only the data directory and its parents, with default permission bits; the key folder is
  // left to mkdir, which sets its mode at creation.
  std::filesystem::create_directories(dir_.parent_path(), ec);
  if (ec) return std::unexpected(failure(texts::cannot_create_key_dir, ec.value()));
  // Created private from the start; prepare_dir below also mends a folder made earlier with other bits.
  if (::mkdir(dir_.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected(failure(texts::cannot_create_key_dir, errno));
  }
  // Runs before `protect`, which in FileProtector may create and store a protection key: if the
  // folder cannot be prepared, the secret store is not touched.
  if (auto prepared = protector_->prepare_dir(dir_); !prepared) {
    return std::unexpected(KeyStoreError::failure(std::move(prepared.error())));
  }
  auto stored = protector_->protect(content);
  if (!stored) return std::unexpected(KeyStoreError::failure(std::move(stored.error())));

  std::filesystem::path file = dir_ / name;
  const auto written = quorvel_core::write_file_atomically(
      file, std::string_view(reinterpret_cast<const char*>(stored->data()), stored->size()),
      {.temp_suffix = ".tmp", .mode = 0600});
  const int error = errno;
  quorvel_cloud::wipe(*stored);
  if (!written) return std::unexpected(failure(texts::cannot_save_key, error));
  // The new content is already in place here, so an error from this step does not mean that the
  // earlier file still stands.
  if (auto sealed = protector_->sealed(file); !sealed) {
    return std::unexpected(KeyStoreError::failure(std::move(sealed.error())));
  }
  return {};
}

FileKeyStore::KeyResult<void> FileKeyStore::remove(std::string_view name) {
  std::filesystem::path file = dir_ / name;
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) return std::unexpected(failure(texts::cannot_delete_key, errno));
  return {};
}

FileKeyStore::KeyResult<std::optional<FileKeyStore::Session>> FileKeyStore::load_session() {
  auto content = load(session_file_name);
  if (!content) return std::unexpected(std::move(content.error()));
  if (!*content) return std::optional<Session>{};
  auto parsed = quorvel_core::parse_json_strict((*content)->view());
  if (!parsed) return std::unexpected(KeyStoreError::unusable());
  nlohmann::json& value = *parsed;
  std::optional<Session> session;
  if (value.is_object()) {
    // Gives a pointer into `value`, not a copy, or null when the member is missing or not a
    // string. Use it before `value` is wiped or released.
    auto text = [&](const char* key) -> const std::string* {
      auto it = value.find(key);
      return it != value.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
    };
    const std::string* email = text("email");
    const std::string* account_id = text("accountId");
    const std::string* token = text("token");
    // An empty email or account id passes, but an empty token does not: that session ends as
    // `unusable` below.
    if (email != nullptr && account_id != nullptr && token != nullptr && !token->empty()) {
      session.emplace();
      session->email = *email;
      session->account_id = *account_id;
      session->token = *token;
      // The null that save_session writes when there is no device id is not a string, so the field
      // then stays empty.
      if (const std::string* device_id = text("deviceId")) session->device_id = *device_id;
      auto flag = value.find("hasKeyEnvelope");
      session->has_key_envelope = flag != value.end() && flag->is_boolean() && flag->get<bool>();
    }
    // Must follow the copy into `session`, which would otherwise receive the wiped text. It also
    // covers an object refused above because another member was missing.
    wipe_member(value, "token");
  }
  if (!session) return std::unexpected(KeyStoreError::unusable());
  return session;
}

FileKeyStore::KeyResult<void> FileKeyStore::save_session(const Session& session) {
  nlohmann::json value = nlohmann::json::object();
  value["accountId"] = session.account_id;
  value["deviceId"] = session.device_id ? nlohmann::json(*session.device_id) : nlohmann::json(nullptr);
  value["email"] = session.email;
  value["hasKeyEnvelope"] = session.has_key_envelope;
  value["token"] = session.token;
  std::string text = quorvel_core::dump_json(value);  // keys come out in ascending order
  wipe_member(value, "token");
  auto saved = save(session_file_name, as_bytes(text));
  quorvel_cloud::wipe(text);
  return saved;
}

FileKeyStore::KeyResult<void> FileKeyStore::clear_session() { return remove(session_file_name); }

FileKeyStore::KeyResult<std::optional<MasterKey>> FileKeyStore::load_master_key(std::string_view account_id) {
  auto content = load(master_key_file_name);
  if (!content) return std::unexpected(std::move(content.error()));
  if (!*content) return std::optional<MasterKey>{};
  const SecretBytes& bytes = **content;
  // The content is the raw key followed directly by the account id, so for account "abc" it is
  // MasterKey::size() + 3 bytes and the split falls at the fixed key size.
  if (bytes.size() < MasterKey::size()) return std::unexpected(KeyStoreError::unusable());
  std::string_view recorded = bytes.view().substr(MasterKey::size());
  // A key of another account (or of a file that names none) is not this account's key.
  if (recorded != account_id) return std::optional<MasterKey>{};
  return std::optional<MasterKey>(MasterKey(bytes.span().first<MasterKey::size()>()));
}

FileKeyStore::KeyResult<void> FileKeyStore::save_master_key(const MasterKey& key, std::string_view account_id) {
  SecretBytes content(MasterKey::size() + account_id.size());
  std::memcpy(content.data(), key.data(), MasterKey::size());
  std::memcpy(content.data() + MasterKey::size(), account_id.data(), account_id.size());
  return save(master_key_file_name, content.span());
}

FileKeyStore::KeyResult<void> FileKeyStore::clear_all() {
  // A failure here leaves the master key in place. The call can be repeated, since `remove` counts
  // an absent file as removed.
  if (auto session = remove(session_file_name); !session) return session;
  return remove(master_key_file_name);
}

}  // namespace quorvel_mac_sync
