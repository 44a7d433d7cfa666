/*
 * Checks the secret store that keeps its key as a bare 32-byte file, and the rule for that file's
 * default place. Keys are written through one store object and read through another, so the bytes
 * must really pass through the file.
 */
#include "quorvel_mac_sync/secret_store.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace quorvel_mac_sync {
namespace {

using testing::file_mode;
using testing::TempDir;

TEST(KeyFileSecretStoreTest, StoresThePrivateKeyFile) {
  TempDir temp;
  auto file = temp.path() / "share" / "quorvel" / "sync-protection.key";
  KeyFileSecretStore store(file);

  // A missing file is no error: the load succeeds with an empty optional.
  auto missing = store.load();
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->has_value());

  std::array<std::uint8_t, 32> bytes{};
  // Gives 0, 3, 6 up to 93, all different, so bytes out of order would show.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 3);
  ProtectionKey key{std::span<const std::uint8_t, 32>(bytes)};
  ASSERT_TRUE(store.store(key).has_value());
  EXPECT_EQ(file_mode(file.parent_path()), 0700u);
  EXPECT_EQ(file_mode(file), 0600u);
  EXPECT_EQ(std::filesystem::file_size(file), 32u);

  auto loaded = KeyFileSecretStore(file).load();
  ASSERT_TRUE(loaded.has_value() && loaded->has_value());
  EXPECT_EQ(**loaded, key);
}

TEST(KeyFileSecretStoreTest, ContentOfAnotherLengthIsNoKey) {
  TempDir temp;
  auto file = temp.path() / "sync-protection.key";
  // Lengths just below and above 32 count as no key, not as a failure.
  for (std::size_t size : {0u, 31u, 33u}) {
    testing::write_file(file, std::string(size, 'k'));
    auto loaded = KeyFileSecretStore(file).load();
    ASSERT_TRUE(loaded.has_value()) << size;
    EXPECT_FALSE(loaded->has_value()) << size;
  }
}

TEST(KeyFileSecretStoreTest, DefaultPlaceFollowsTheXdgDataFolder) {
  struct Case {
    const char* xdg;
    const char* expected;
  };
  // Only an absolute XDG path is used; unset, empty and relative values fall back to .local/share
  // under the home folder.
  const std::vector<Case> cases = {
      {nullptr, "/home/u/.local/share/quorvel/sync-protection.key"},
      {"", "/home/u/.local/share/quorvel/sync-protection.key"},
      {"relative/data", "/home/u/.local/share/quorvel/sync-protection.key"},
      {"/srv/data", "/srv/data/quorvel/sync-protection.key"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(default_key_file("/home/u", c.xdg), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
}

}  // namespace
}  // namespace quorvel_mac_sync
