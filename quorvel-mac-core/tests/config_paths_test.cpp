/*
 * Checks that engine configuration text is read into typed settings or refused, and that the
 * folders and files derived from those settings land where expected on disk. The first group feeds
 * JSON text to read_engine_config and looks at the returned value or error. The second calls
 * DataDirs::resolve, which is expected to give paths from a mode, a home folder and an optional
 * data folder, and then ensure, which has to make the folders. Each test builds its own input, so
 * order does not matter.
 */
#include <gtest/gtest.h>

#include "quorvel_mac_core/config.hpp"
#include "quorvel_mac_core/paths.hpp"
#include "support/temp_dir.hpp"

namespace quorvel_mac_core {
namespace {

using engine::read_engine_config;

// Only mode and resources_dir are given, so this pins what an omitted key yields: optional fields
// stay empty, while no_open is false and scan_delay_ms is 0.
TEST(EngineConfigTest, MinimalConfigurationTakesDefaults) {
  auto c = read_engine_config(R"({"mode":"prod","resources_dir":"/r"})");
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->mode, Mode::prod);
  EXPECT_EQ(c->resources_dir, "/r");
  EXPECT_FALSE(c->data_dir);
  EXPECT_FALSE(c->no_open);
  EXPECT_FALSE(c->roots_override);
  EXPECT_EQ(c->scan_delay_ms, 0u);
  EXPECT_FALSE(c->sync_helper);
  EXPECT_FALSE(c->sync_start_delay_ms);
}

TEST(EngineConfigTest, FullConfigurationIsRead) {
  auto c = read_engine_config(R"({"mode":"dev","data_dir":"/d","no_open":true,"resources_dir":"/r","alfred_dir":"/a",)"
                              R"("roots_override":["/x","/y"],"scan_delay_ms":18446744073709551615,"sync_helper":"/h",)"
                              R"("sync_server":"https://s","computer_name":"Mac","sync_start_delay_ms":1500})");
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->mode, Mode::dev);
  EXPECT_EQ(c->data_dir, std::filesystem::path("/d"));
  EXPECT_TRUE(c->no_open);
  EXPECT_EQ(c->alfred_dir, std::filesystem::path("/a"));
  ASSERT_TRUE(c->roots_override);
  EXPECT_EQ(c->roots_override->size(), 2u);
  // The value is 2^64 - 1, the largest unsigned 64-bit number. Reading it through a double or a
  // signed integer would change it, so equality here shows the full range is kept.
  EXPECT_EQ(c->scan_delay_ms, 18446744073709551615ull);
  EXPECT_EQ(c->sync_helper, std::filesystem::path("/h"));
  EXPECT_EQ(c->sync_server, "https://s");
  EXPECT_EQ(c->computer_name, "Mac");
  EXPECT_EQ(c->sync_start_delay_ms, 1500u);
}

TEST(EngineConfigTest, NullsAndUnknownKeysAreAccepted) {
  auto c = read_engine_config(
      R"({"mode":"dev","resources_dir":"/r","data_dir":null,"extra":[1,{"x":2}],"roots_override":null,)"
      R"("sync_start_delay_ms":null,"sync_helper":null})");
  ASSERT_TRUE(c) << c.error();
  // For these optional keys null means the same as leaving the key out.
  EXPECT_FALSE(c->data_dir);
  EXPECT_FALSE(c->roots_override);
  auto empty_roots = read_engine_config(R"({"mode":"dev","resources_dir":"/r","roots_override":[]})");
  ASSERT_TRUE(empty_roots);
  // An empty list is not the same as null: the override is present and holds zero roots, so code
  // that uses it must test for presence and not for emptiness.
  ASSERT_TRUE(empty_roots->roots_override);
  EXPECT_TRUE(empty_roots->roots_override->empty());
}

TEST(EngineConfigTest, MalformedConfigurationsAreRefused) {
  // The object entries each differ from an accepted configuration in one point: letter case of the
  // mode, a missing or repeated key, a fractional, negative or null number, a wrong element type,
  // or text after the closing brace. Null is therefore refused for scan_delay_ms, no_open and
  // resources_dir.
  const char* bad[] = {
      R"({"mode":"Prod","resources_dir":"/r"})",
      R"({"resources_dir":"/r"})",
      R"({"mode":"dev"})",
      R"({"mode":"dev","resources_dir":"/r","mode":"prod"})",
      R"({"mode":"dev","resources_dir":"/r","scan_delay_ms":1.5})",
      R"({"mode":"dev","resources_dir":"/r","scan_delay_ms":-1})",
      R"({"mode":"dev","resources_dir":"/r","scan_delay_ms":null})",
      R"({"mode":"dev","resources_dir":"/r","no_open":null})",
      R"({"mode":"dev","resources_dir":"/r","roots_override":["/a",1]})",
      R"({"mode":"dev","resources_dir":null})",
      R"({"mode":"dev","resources_dir":"/r"} x)",
      R"([])",
      "not json",
  };
  for (const char* text : bad) EXPECT_FALSE(read_engine_config(text)) << text;
}

TEST(DataDirsTest, ResolvesStandardAndGivenFolders) {
  auto dev = paths::DataDirs::resolve(Mode::dev, "/Users/u", std::nullopt);
  EXPECT_EQ(dev.data_dir, "/Users/u/Library/Application Support/Quorvel-Dev");
  EXPECT_EQ(dev.log_dir, "/Users/u/Library/Logs/Quorvel-Dev");
  // With "/" as home the result must begin with a single slash, and prod has no "-Dev" suffix.
  auto prod = paths::DataDirs::resolve(Mode::prod, "/", std::nullopt);
  EXPECT_EQ(prod.data_dir, "/Library/Application Support/Quorvel");
  for (Mode mode : {Mode::prod, Mode::dev}) {
    // A given folder overrides both home and mode, and the logs move inside it as well.
    auto given = paths::DataDirs::resolve(mode, "/Users/u", std::filesystem::path("/tmp/q"));
    EXPECT_EQ(given.log_dir, "/tmp/q/logs");
    EXPECT_EQ(given.library, "/tmp/q/quorvel.db");
    EXPECT_EQ(given.macdb, "/tmp/q/mac.db");
    EXPECT_EQ(given.settings, "/tmp/q/settings.json");
    EXPECT_EQ(given.backups, "/tmp/q/backups");
  }
}

TEST(DataDirsTest, EnsureCreatesFoldersAndFailsOnAFile) {
  testing::TempDir tmp;
  // Neither "a" nor "a/b" exists yet, so ensure has to create the missing parents too.
  auto dirs = paths::DataDirs::resolve(Mode::dev, "/", tmp / "a/b");
  ASSERT_TRUE(dirs.ensure());
  EXPECT_TRUE(std::filesystem::is_directory(tmp / "a/b/backups"));
  EXPECT_TRUE(std::filesystem::is_directory(tmp / "a/b/logs"));
  testing::write_text(tmp / "file", "x");
  // A regular file stands where the data folder should be, so no folder can be made below it and
  // ensure must return the I/O error.
  auto on_file = paths::DataDirs::resolve(Mode::dev, "/", tmp / "file");
  auto result = on_file.ensure();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), CoreError::from_io());
}

}  // namespace
}  // namespace quorvel_mac_core
