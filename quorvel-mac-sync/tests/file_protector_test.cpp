/*
 * Checks how FileProtector seals and opens content with a key from a secret store, and how the
 * kind of store is chosen and remembered. A protector gets its store from a factory, so several
 * protectors over one FakeSecrets act like separate processes sharing a key, and the counters
 * there show when the store was used. RecordedStoreTest adds the choice between the Secret Service
 * and a key file, which must hold from one run to the next. The closing tests place the protector
 * behind a FileKeyStore and look at the file it writes.
 */
#include "quorvel_mac_sync/secret_protector.hpp"

#include <gtest/gtest.h>

#include "quorvel_mac_sync/file_key_store.hpp"
#include "quorvel_mac_sync/texts.hpp"
#include "support/fake_secret_store.hpp"
#include "support/temp_dir.hpp"

namespace quorvel_mac_sync {
namespace {

using testing::FakeSecrets;
using testing::FakeSecretStore;
using testing::file_mode;
using testing::read_file;
using testing::TempDir;

// The span only borrows the text, which must live until the call using it has returned.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

FileProtector protector_over(FakeSecrets& secrets) {
  // Each store the factory makes works on the same secrets, held by reference, so secrets must
  // outlive the protector.
  return FileProtector([&secrets] { return std::make_unique<FakeSecretStore>(secrets); });
}

std::string as_text(const quorvel_cloud::Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(FileProtectorTest, SealsUnderOneStoredKey) {
  FakeSecrets secrets;
  auto protector = protector_over(secrets);
  auto first = protector.protect(bytes_of("token-secret"));
  auto second = protector.protect(bytes_of("token-secret"));
  ASSERT_TRUE(first.has_value() && second.has_value());
  // The first four bytes name the form of the content; unprotect goes by them.
  EXPECT_EQ(as_text(*first).substr(0, 4), "QVP1");
  EXPECT_EQ(as_text(*first).find("token-secret"), std::string::npos);
  EXPECT_NE(*first, *second);  // a fresh nonce each time
  // Two protect calls store one key: the second call reuses what the first created.
  EXPECT_EQ(secrets.stores, 1);

  // Another process finds the key in the store.
  auto later = protector_over(secrets);
  auto opened = later.unprotect(*first);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->view(), "token-secret");
  EXPECT_EQ(secrets.stores, 1);
}

// Runs of the helper over one key file, each with or without a Secret Service answering.
class RecordedStoreTest : public ::testing::Test {
 protected:
  // Each call gives a new protector with nothing in memory, so only the key file, the record file
  // and service_ carry over between runs.
  FileProtector run(bool service_answers) {
    return FileProtector([this, service_answers] {
      return open_recorded_store(key_file_, [this, service_answers]() -> std::unique_ptr<SecretStore> {
        // A null store is how the factory reports that the service does not answer.
        if (!service_answers) return nullptr;
        return std::make_unique<FakeSecretStore>(service_);
      });
    });
  }
  TempDir temp_;
  // The quorvel folder does not exist at first, so whoever writes there has to create it. The path
  // is built from temp_, which must therefore be declared before it.
  std::filesystem::path key_file_ = temp_.path() / "quorvel" / "sync-protection.key";
  FakeSecrets service_;
};

TEST_F(RecordedStoreTest, AKeyInTheSecretServiceIsNeverReplacedByANewOneInAKeyFile) {
  auto first = run(true).protect(bytes_of("session"));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(read_file(store_record_file(key_file_)), "secret-service\n");
  const auto kept = service_.key;

  // Without the Secret Service: a clear error, no new key anywhere, the sealed file still opens later.
  auto without = run(false);
  // The record made by the first run decides here. Without it the same call would fall back to a
  // key file, as the next test shows, and content sealed under the service's key could not be
  // opened with that new key.
  EXPECT_EQ(without.protect(bytes_of("session")).error(), texts::secret_store_unavailable);
  EXPECT_FALSE(without.unprotect(*first).has_value());
  EXPECT_FALSE(std::filesystem::exists(key_file_));
  EXPECT_EQ(service_.key, kept);

  auto opened = run(true).unprotect(*first);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->view(), "session");
}

TEST_F(RecordedStoreTest, AKeyFileChosenOnceStaysTheStore) {
  // No record and no service: this is the case in which a key file is chosen.
  auto first = run(false).protect(bytes_of("session"));
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(std::filesystem::exists(key_file_));
  EXPECT_EQ(read_file(store_record_file(key_file_)), "key-file\n");

  auto opened = run(true).unprotect(*first);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->view(), "session");
  // The service answers in the second run, yet it is neither read nor written, because the record
  // already names the key file.
  EXPECT_EQ(service_.loads + service_.stores, 0);
}

TEST(FileProtectorTest, PlainFormOfEarlierVersionsIsRead) {
  FakeSecrets secrets;
  auto protector = protector_over(secrets);
  // After the QVK1 mark the content stands unencrypted, so opening it means dropping four bytes:
  // "QVK1secret" gives "secret".
  auto opened = protector.unprotect(bytes_of("QVK1secret"));
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->view(), "secret");
  EXPECT_EQ(secrets.loads, 0);  // no store needed for it
}

TEST(FileProtectorTest, UnusableContent) {
  FakeSecrets secrets;
  auto protector = protector_over(secrets);
  auto sealed = protector.protect(bytes_of("content"));
  ASSERT_TRUE(sealed.has_value());
  std::string tampered = as_text(*sealed);
  // Flipping one bit of the last byte keeps the mark and the length, so only a check over the
  // sealed content itself can notice it.
  tampered.back() ^= 1;

  // Separate secrets mean a separate key, so foreign is well formed but sealed under a key this
  // protector does not have.
  FakeSecrets other_secrets;
  auto other = protector_over(other_secrets);
  auto foreign = other.protect(bytes_of("content"));
  ASSERT_TRUE(foreign.has_value());

  // Covers no content, a text shorter than the mark, each mark with nothing after it, an unknown
  // mark, changed content and a foreign key. The size is printed on failure because the sealed
  // bytes are not readable.
  for (const std::string& stored : {std::string(), std::string("QVK"), std::string("QVK1"), std::string("QVP1"),
                                    std::string("XXXXcontent"), tampered, as_text(*foreign)}) {
    EXPECT_FALSE(protector.unprotect(bytes_of(stored)).has_value()) << stored.size();
  }
}

TEST(FileProtectorTest, UnreachableStore) {
  FakeSecrets secrets;
  auto writer = protector_over(secrets);
  auto sealed = writer.protect(bytes_of("content"));
  ASSERT_TRUE(sealed.has_value());

  secrets.unavailable = true;
  // A new protector has to fetch the key while the store is unavailable; the writer has already
  // worked with it.
  auto protector = protector_over(secrets);
  auto protected_bytes = protector.protect(bytes_of("content"));
  ASSERT_FALSE(protected_bytes.has_value());
  EXPECT_EQ(protected_bytes.error(), texts::secret_store_unavailable);
  EXPECT_FALSE(protector.unprotect(*sealed).has_value());
}

TEST(FileProtectorTest, KeyFilesEndPrivateAndHoldNoPlainSecret) {
  TempDir temp;
  FakeSecrets secrets;
  std::filesystem::create_directories(temp.path() / "sync");
  // The folder exists beforehand with a wider mode, so the save has to tighten it to 0700; setting
  // the mode only on creation would not be enough.
  std::filesystem::permissions(temp.path() / "sync", std::filesystem::perms(0755));
  FileKeyStore store(temp.path(), std::make_unique<FileProtector>(protector_over(secrets)));

  ASSERT_TRUE(store.save_session({"e@example.com", "acc", "bearer-token", std::nullopt, true}).has_value());
  EXPECT_EQ(file_mode(temp.path() / "sync"), 0700u);
  EXPECT_EQ(file_mode(temp.path() / "sync" / "session.bin"), 0600u);
  std::string stored = read_file(temp.path() / "sync" / "session.bin");
  EXPECT_EQ(stored.find("bearer-token"), std::string::npos);

  auto loaded = store.load_session();
  ASSERT_TRUE(loaded.has_value() && loaded->has_value());
  EXPECT_EQ((*loaded)->token, "bearer-token");
}

TEST(FileProtectorTest, PlainFileIsRewrittenProtectedOnItsNextSave) {
  TempDir temp;
  FakeSecrets secrets;
  std::filesystem::create_directories(temp.path() / "sync");
  // The JSON after the mark has no deviceId, which a load accepts as none.
  testing::write_file(temp.path() / "sync" / "session.bin",
                      R"(QVK1{"accountId":"a","email":"e","hasKeyEnvelope":false,"token":"plain-token"})");
  FileKeyStore store(temp.path(), std::make_unique<FileProtector>(protector_over(secrets)));
  auto loaded = store.load_session();
  ASSERT_TRUE(loaded.has_value() && loaded->has_value());
  // Saving the loaded session unchanged is enough to move the file from the QVK1 form to QVP1.
  ASSERT_TRUE(store.save_session(**loaded).has_value());
  std::string stored = read_file(temp.path() / "sync" / "session.bin");
  EXPECT_EQ(stored.substr(0, 4), "QVP1");
  EXPECT_EQ(stored.find("plain-token"), std::string::npos);
}

}  // namespace
}  // namespace quorvel_mac_sync
