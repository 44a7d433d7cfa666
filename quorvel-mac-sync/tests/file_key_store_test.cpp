/*
 * Drives a FileKeyStore over a fresh temporary directory and checks both what it returns and what
 * it leaves on disk. A protector that passes content through unchanged sits between store and
 * files, so the tests can read the session JSON and key bytes directly, or write such files by
 * hand before a load. The fixture and the protector share one log, through which a test makes
 * protection fail and learns which modes the files had when sealed. Loads have three outcomes that
 * the tests keep apart: a value, an empty optional, and an error.
 */
#include "quorvel_mac_sync/file_key_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.hpp"

namespace quorvel_mac_sync {
namespace {

using quorvel_cloud::crypto::MasterKey;
using quorvel_sync_gateway::Session;
using testing::file_mode;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Stores content as it is, so the tests can read the files; records what it sees.
struct ProtectorLog {
  // May be switched on after the store is built, because the protector reads it through a
  // reference on each protect call.
  bool fail_protect = false;
  // One entry for each sealed call, in call order, so the modes of a session save and a key save
  // can be told apart by position.
  std::vector<unsigned> sealed_modes;
};

class ClearProtector final : public SecretProtector {
 public:
  // The log is borrowed and must outlive the protector.
  explicit ClearProtector(ProtectorLog& log) : log_(log) {}
  std::expected<quorvel_cloud::Bytes, std::string> protect(std::span<const std::uint8_t> content) override {
    // The store is expected to pass this text on unchanged; FailedSaveLeavesTheOldFile compares
    // it.
    if (log_.fail_protect) return std::unexpected(std::string("protection failed"));
    return quorvel_cloud::Bytes(content.begin(), content.end());
  }
  std::expected<quorvel_cloud::SecretBytes, Unusable> unprotect(std::span<const std::uint8_t> stored) override {
    return quorvel_cloud::SecretBytes(stored);
  }
  // Leaves the directory alone, so the mode the tests see there comes from FileKeyStore itself.
  std::expected<void, std::string> prepare_dir(const std::filesystem::path&) override { return {}; }
  std::expected<void, std::string> sealed(const std::filesystem::path& file) override {
    // The mode is read from disk at the moment of the call; reading it after the save could not
    // show how the file started out.
    log_.sealed_modes.push_back(file_mode(file));
    return {};
  }

 private:
  ProtectorLog& log_;
};

// Different fills give different keys: key_of(7) is 32 bytes of 0x07.
MasterKey key_of(std::uint8_t fill) {
  std::array<std::uint8_t, 32> bytes{};
  bytes.fill(fill);
  return MasterKey(std::span<const std::uint8_t, 32>(bytes));
}

class FileKeyStoreTest : public ::testing::Test {
 protected:
  std::filesystem::path dir() const { return temp_.path() / "sync"; }
  std::filesystem::path session_file() const { return dir() / "session.bin"; }
  std::filesystem::path key_file() const { return dir() / "master-key.bin"; }

  TempDir temp_;
  ProtectorLog log_;
  // Declared last on purpose: it is built from temp_ and log_, and is destroyed before them, so
  // the protector never outlives its log.
  FileKeyStore store_{temp_.path(), std::make_unique<ClearProtector>(log_)};
};

TEST_F(FileKeyStoreTest, NothingStoredLoadsNothing) {
  auto session = store_.load_session();
  ASSERT_TRUE(session.has_value());
  // The outer value says the read went well, the inner one whether anything was there; a first
  // start is not an error.
  EXPECT_FALSE(session->has_value());
  auto key = store_.load_master_key("acc-1");
  ASSERT_TRUE(key.has_value());
  EXPECT_FALSE(key->has_value());
  EXPECT_TRUE(store_.clear_all().has_value());
  // Neither the loads nor the clear may create the directory as a side effect.
  EXPECT_FALSE(std::filesystem::exists(dir()));
}

TEST_F(FileKeyStoreTest, SessionIsCompactJsonWithSortedKeys) {
  Session session{"a@example.com", "acc-1", "tok-1", std::nullopt, false};
  ASSERT_TRUE(store_.save_session(session).has_value());
  // The whole text is compared, which fixes the key order, the absence of spaces, and that a
  // missing device id is written as null instead of being left out.
  EXPECT_EQ(read_file(session_file()),
            R"({"accountId":"acc-1","deviceId":null,"email":"a@example.com","hasKeyEnvelope":false,"token":"tok-1"})");
  session.device_id = "dev-1";
  session.has_key_envelope = true;
  // Text outside ASCII has to reach the file as plain UTF-8, not as escape sequences.
  session.email = "用户@example.com";
  ASSERT_TRUE(store_.save_session(session).has_value());
  EXPECT_EQ(
      read_file(session_file()),
      R"({"accountId":"acc-1","deviceId":"dev-1","email":"用户@example.com","hasKeyEnvelope":true,"token":"tok-1"})");
  auto loaded = store_.load_session();
  ASSERT_TRUE(loaded.has_value() && loaded->has_value());
  EXPECT_EQ(**loaded, session);
}

TEST_F(FileKeyStoreTest, SessionIsReadLeniently) {
  struct Case {
    std::string content;
    std::optional<Session> expected;  // none: unusable
  };
  // Email, accountId and token must be strings, and the token must not be empty, though an empty
  // accountId passes. The optional members fall back when their type is wrong: deviceId 7 loads as
  // none and hasKeyEnvelope "true" as false. Unknown members are ignored.
  const std::vector<Case> cases = {
      {R"({"email":"e","accountId":"","token":"t","extra":[1]})", Session{"e", "", "t", std::nullopt, false}},
      {R"({"email":"e","accountId":"a","token":"t","deviceId":7})", Session{"e", "a", "t", std::nullopt, false}},
      {R"({"email":"e","accountId":"a","token":"t","hasKeyEnvelope":"true"})",
       Session{"e", "a", "t", std::nullopt, false}},
      {R"({"email":"e","accountId":"a","token":"t","deviceId":"d","hasKeyEnvelope":true})",
       Session{"e", "a", "t", std::string("d"), true}},
      {R"({"email":"e","accountId":"a","token":""})", std::nullopt},
      {R"({"email":1,"accountId":"a","token":"t"})", std::nullopt},
      {R"({"email":"e","token":"t"})", std::nullopt},
      {R"(["e","a","t"])", std::nullopt},
      {"not json", std::nullopt},
  };
  // Nothing has been saved yet, so the directory has to be made by hand before the files are
  // written.
  std::filesystem::create_directories(dir());
  for (const auto& c : cases) {
    write_file(session_file(), c.content);
    auto loaded = store_.load_session();
    if (c.expected) {
      ASSERT_TRUE(loaded.has_value() && loaded->has_value()) << c.content;
      EXPECT_EQ(**loaded, *c.expected) << c.content;
    } else {
      ASSERT_FALSE(loaded.has_value()) << c.content;
      EXPECT_TRUE(loaded.error().is_unusable()) << c.content;
    }
  }
}

TEST_F(FileKeyStoreTest, MasterKeyIsHandedOnlyToItsOwnAccount) {
  ASSERT_TRUE(store_.save_master_key(key_of(7), "acc-1").has_value());
  // The layout is the 32 key bytes followed directly by the account id, here 32 + 5 = 37 bytes.
  EXPECT_EQ(read_file(key_file()), std::string(32, '\x07') + "acc-1");

  auto own = store_.load_master_key("acc-1");
  ASSERT_TRUE(own.has_value() && own->has_value());
  EXPECT_EQ(**own, key_of(7));

  // The ids must match as a whole. "acc-10" begins with the stored "acc-1", and "acc-" and the
  // empty id are beginnings of it, so a prefix comparison in either direction would hand out the
  // key.
  for (const char* other : {"acc-2", "acc-10", "acc-", ""}) {
    auto foreign = store_.load_master_key(other);
    ASSERT_TRUE(foreign.has_value()) << other;
    EXPECT_FALSE(foreign->has_value()) << other;
  }
}

TEST_F(FileKeyStoreTest, KeyFileWithoutAccountOrTooShort) {
  std::filesystem::create_directories(dir());
  // The bare 32 bytes of earlier versions name no account, so no account can claim them.
  write_file(key_file(), std::string(32, 'k'));
  auto legacy = store_.load_master_key("acc-1");
  ASSERT_TRUE(legacy.has_value());
  EXPECT_FALSE(legacy->has_value());

  // One byte short of a key is reported as unusable, whereas a full key without an account simply
  // counts as nothing stored.
  write_file(key_file(), std::string(31, 'k'));
  auto short_file = store_.load_master_key("acc-1");
  ASSERT_FALSE(short_file.has_value());
  EXPECT_TRUE(short_file.error().is_unusable());
}

TEST_F(FileKeyStoreTest, FilesAreCreatedPrivateWhateverTheUmask) {
  // With a mask of 0 the system removes no permission bits, so private modes can only come from
  // the store. The mask belongs to the whole process and is put back before the assertions, since
  // a failing ASSERT would leave the test early.
  mode_t old = ::umask(0);
  auto saved = store_.save_session({"e", "a", "t", std::nullopt, false});
  auto key_saved = store_.save_master_key(key_of(1), "a");
  ::umask(old);
  ASSERT_TRUE(saved.has_value() && key_saved.has_value());
  EXPECT_EQ(file_mode(dir()), 0700u);
  // Modes seen right after the rename, before any later adjustment: the files were made private.
  EXPECT_EQ(log_.sealed_modes, (std::vector<unsigned>{0600u, 0600u}));
  EXPECT_FALSE(std::filesystem::exists(dir() / "session.bin.tmp"));
  EXPECT_FALSE(std::filesystem::exists(dir() / "master-key.bin.tmp"));
}

TEST_F(FileKeyStoreTest, FailedSaveLeavesTheOldFile) {
  ASSERT_TRUE(store_.save_session({"e", "acc-1", "old", std::nullopt, false}).has_value());
  std::string before = read_file(session_file());
  // Set only after the first save, so there is an old file whose bytes must survive the failed
  // second one.
  log_.fail_protect = true;
  auto saved = store_.save_session({"e", "acc-1", "new", std::nullopt, false});
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().text, "protection failed");
  EXPECT_EQ(read_file(session_file()), before);
}

TEST_F(FileKeyStoreTest, RenameFailureRemovesTheTemporaryFile) {
  // A directory in place of session.bin lets the temporary file be written but makes the rename
  // over it fail, which is the one step this test needs to break.
  std::filesystem::create_directories(session_file() / "occupied");
  auto saved = store_.save_session({"e", "a", "t", std::nullopt, false});
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().text, "无法保存同步密钥（is a directory）");
  EXPECT_FALSE(std::filesystem::exists(dir() / "session.bin.tmp"));
}

TEST_F(FileKeyStoreTest, StaleTemporaryLinkIsNotWrittenThrough) {
  std::filesystem::create_directories(dir());
  auto victim = temp_.path() / "victim";
  write_file(victim, "untouched");
  // Opening the temporary name and following the link would overwrite victim. The save must still
  // succeed, so the leftover link may not block it either.
  std::filesystem::create_symlink(victim, dir() / "session.bin.tmp");
  ASSERT_TRUE(store_.save_session({"e", "a", "t", std::nullopt, false}).has_value());
  EXPECT_EQ(read_file(victim), "untouched");
  EXPECT_NE(read_file(session_file()).find("\"token\":\"t\""), std::string::npos);
}

TEST_F(FileKeyStoreTest, UnreadableFileIsATextFailure) {
  // The path exists but cannot be read as a file, which must surface as an error with text and not
  // as nothing stored.
  std::filesystem::create_directories(session_file());
  auto loaded = store_.load_session();
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().text, "无法读取同步密钥（is a directory）");
}

TEST_F(FileKeyStoreTest, ClearAllDeletesSessionFirstAndStopsWhenThatFails) {
  ASSERT_TRUE(store_.save_session({"e", "a", "t", std::nullopt, false}).has_value());
  ASSERT_TRUE(store_.save_master_key(key_of(2), "a").has_value());
  ASSERT_TRUE(store_.clear_all().has_value());
  EXPECT_FALSE(std::filesystem::exists(session_file()));
  EXPECT_FALSE(std::filesystem::exists(key_file()));

  ASSERT_TRUE(store_.save_master_key(key_of(2), "a").has_value());
  // The directory cannot be deleted as a file, so clearing fails at the session. The key saved
  // just before must then still exist, which shows that the session goes first and that a failure
  // ends the work.
  std::filesystem::create_directories(session_file() / "occupied");
  auto cleared = store_.clear_all();
  ASSERT_FALSE(cleared.has_value());
  EXPECT_EQ(cleared.error().text, "无法删除同步密钥（is a directory）");
  EXPECT_TRUE(std::filesystem::exists(key_file()));
}

TEST_F(FileKeyStoreTest, ClearSessionKeepsTheMasterKey) {
  ASSERT_TRUE(store_.save_session({"e", "a", "t", std::nullopt, false}).has_value());
  ASSERT_TRUE(store_.save_master_key(key_of(3), "a").has_value());
  ASSERT_TRUE(store_.clear_session().has_value());
  EXPECT_FALSE(std::filesystem::exists(session_file()));
  EXPECT_TRUE(std::filesystem::exists(key_file()));
  EXPECT_TRUE(store_.clear_session().has_value());  // already gone is fine
}

}  // namespace
}  // namespace quorvel_mac_sync
