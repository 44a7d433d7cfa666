#pragma once
// How the key files are protected at rest. The key store writes only what `protect` gives it and reads back only
// what `unprotect` accepts; the directory and file permissions are the protector's job too.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "quorvel_cloud/secret.hpp"
#include "quorvel_mac_sync/secret_store.hpp"

namespace quorvel_mac_sync {

// Stored content that cannot be used: no text, the caller reports it as a locked key.
struct Unusable {};

class SecretProtector {
 public:
  virtual ~SecretProtector() = default;

  // The bytes to store for `content`; the error is a finished sentence.
  virtual std::expected<quorvel_cloud::Bytes, std::string> protect(std::span<const std::uint8_t> content) = 0;
  virtual std::expected<quorvel_cloud::SecretBytes, Unusable> unprotect(std::span<const std::uint8_t> stored) = 0;
  // Called before every write, with the key directory.
  virtual std::expected<void, std::string> prepare_dir(const std::filesystem::path& dir) = 0;
  // Called after every successful write, with the final path.
  virtual std::expected<void, std::string> sealed(const std::filesystem::path& file) = 0;
};

// Seals file content under a protection key kept in the per-user secret store: the stored bytes are the
// header "QVP1" and a sealed blob. Content in the plain form of earlier versions ("QVK1" then the content) is
// still read; the next save of that file writes the protected form.
class FileProtector final : public SecretProtector {
 public:
  using StoreOpener = std::function<std::unique_ptr<SecretStore>()>;

  // The store is opened when it is first needed, so a helper with no key files never asks for it.
  explicit FileProtector(StoreOpener open_store) : open_store_(std::move(open_store)) {}

  std::expected<quorvel_cloud::Bytes, std::string> protect(std::span<const std::uint8_t> content) override;
  std::expected<quorvel_cloud::SecretBytes, Unusable> unprotect(std::span<const std::uint8_t> stored) override;
  std::expected<void, std::string> prepare_dir(const std::filesystem::path& dir) override;
  std::expected<void, std::string> sealed(const std::filesystem::path& file) override;

 private:
  SecretStore* store();
  // The protection key, created and stored on first use when `create` is set.
  std::expected<std::optional<ProtectionKey>, std::string> key(bool create);

  StoreOpener open_store_;
  std::unique_ptr<SecretStore> store_;
  std::optional<ProtectionKey> key_;  // kept once had, so the store is asked once per process
};

// Sets a path's permission bits; a failure is `message` with the error-kind suffix.
std::expected<void, std::string> set_mode(const std::filesystem::path& path, unsigned mode, std::string_view message);

// `message` followed by "（", the short English description of the error number and "）".
std::string with_error_kind(std::string_view message, int error_number);

}  // namespace quorvel_mac_sync
