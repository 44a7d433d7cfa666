/*
 * Seals key file content under one protection key and opens it again, telling the stored forms
 * apart by a four-byte header. Both directions get the key from `key`, which asks the secret store
 * until it has one and then keeps it for the life of the object. Only `protect` may create a key;
 * `unprotect` works with what is already stored. The remaining functions set permission bits and
 * build error sentences.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "quorvel_mac_sync/secret_protector.hpp"
#include "quorvel_mac_sync/texts.hpp"

namespace quorvel_mac_sync {
namespace {

namespace crypto = quorvel_cloud::crypto;

// Must equal the length of both headers below, because `unprotect` cuts this many bytes off before
// it knows which one is present.
constexpr std::size_t header_size = 4;
constexpr std::string_view protected_header = "QVP1";
constexpr std::string_view plain_header = "QVK1";  // the unprotected form of earlier versions
// Binds every sealed file to this use, so no other blob sealed under the same key passes as a key file.
constexpr std::string_view associated_data = "quorvel-keyfile-v1";

bool has_header(std::span<const std::uint8_t> bytes, std::string_view header) {
  return bytes.size() >= header.size() && std::memcmp(bytes.data(), header.data(), header.size()) == 0;
}

}  // namespace

std::string with_error_kind(std::string_view message, int error_number) {
  std::string kind = std::strerror(error_number);
  std::ranges::transform(kind, kind.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::string(message) + "（" + kind + "）";
}

std::expected<void, std::string> set_mode(const std::filesystem::path& path, unsigned mode, std::string_view message) {
  if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) return std::unexpected(with_error_kind(message, errno));
  return {};
}

SecretStore* FileProtector::store() {
  // An opener that returns null is not remembered, so the next call tries it again.
  if (!store_ && open_store_) store_ = open_store_();
  return store_.get();
}

std::expected<std::optional<ProtectionKey>, std::string> FileProtector::key(bool create) {
  if (key_) return key_;
  SecretStore* secrets = store();
  if (secrets == nullptr) return std::unexpected(std::string(texts::secret_store_unavailable));
  auto loaded = secrets->load();
  if (!loaded) return std::unexpected(std::string(texts::secret_store_unavailable));
  if (*loaded) {
    key_ = std::move(*loaded);
    return key_;
  }
  // A read stops here: a newly made key could not open a file that was sealed under another one.
  if (!create) return std::optional<ProtectionKey>{};
  ProtectionKey fresh;
  if (auto random = crypto::fill_random(fresh.span()); !random) return std::unexpected(std::move(random.error()));
  // Stored before it is kept or used, so nothing is sealed under a key that a later process could
  // not load.
  if (!secrets->store(fresh)) return std::unexpected(std::string(texts::secret_store_unavailable));
  key_ = std::move(fresh);
  return key_;
}

std::expected<quorvel_cloud::Bytes, std::string> FileProtector::protect(std::span<const std::uint8_t> content) {
  auto protection = key(true);
  if (!protection) return std::unexpected(std::move(protection.error()));
  auto blob = crypto::seal(**protection, associated_data, content);
  if (!blob) return std::unexpected(std::move(blob.error()));
  quorvel_cloud::Bytes stored(protected_header.begin(), protected_header.end());
  stored.insert(stored.end(), blob->begin(), blob->end());
  return stored;
}

std::expected<quorvel_cloud::SecretBytes, Unusable> FileProtector::unprotect(std::span<const std::uint8_t> stored) {
  // A header with nothing after it is refused too; the shortest accepted plain form has five
  // bytes, such as "QVK1x", which yields "x".
  if (stored.size() <= header_size) return std::unexpected(Unusable{});
  std::span<const std::uint8_t> rest = stored.subspan(header_size);
  // Needs no key, so plain files stay readable even when the secret store does not answer.
  if (has_header(stored, plain_header)) return quorvel_cloud::SecretBytes(rest);
  if (!has_header(stored, protected_header)) return std::unexpected(Unusable{});
  auto protection = key(false);
  // A store that failed and a store without a key give the same result here; the error text from
  // `key` is dropped.
  if (!protection || !*protection) return std::unexpected(Unusable{});
  auto content = crypto::open(**protection, associated_data, rest);
  if (!content) return std::unexpected(Unusable{});
  return std::move(*content);
}

std::expected<void, std::string> FileProtector::prepare_dir(const std::filesystem::path& dir) {
  // The macOS build also keeps the folder out of backups; Linux has no such per-folder mark.
  return set_mode(dir, 0700, texts::cannot_set_dir_mode);
}

std::expected<void, std::string> FileProtector::sealed(const std::filesystem::path& file) {
  return set_mode(file, 0600, texts::cannot_set_file_mode);
}

}  // namespace quorvel_mac_sync
