// An index built from an earlier one takes over what did not change and nothing that did.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <quorvel_core/search_index.hpp>

#include "quorvel_mac_core/search.hpp"
#include "search_fixtures.hpp"

namespace quorvel_mac_core::search {
namespace {

using command_type::CommandType;
using ::testing::ElementsAre;
using namespace quorvel_mac_core::testing;

// Baseline of two applications, one shortcut and one command. A test that calls this twice starts
// from equal sources, so a difference between its two indexes comes from what it edits in between.
Sources two_apps_and_a_command() {
  Sources s;
  s.apps = {make_app("com.example.alpha", "Alpha", "Alpha"), make_app("com.example.gamma", "Gamma", "Gamma")};
  s.shortcuts = {"Shelf"};
  s.commands = {make_command(3, "apple", "Fruit", CommandType::url, "https://apple.example")};
  return s;
}

TEST(UnifiedRebuild, ChangedSourcesAreSearchedAsTheyAreNow) {
  auto first = UnifiedIndex::build(two_apps_and_a_command());
  ASSERT_THAT(keys_of(first->search("alpha", 10, std::nullopt)), ElementsAre("app:com.example.alpha"));

  // One edit per kind of source, with identities kept where possible: the application keeps its
  // bundle id and the command keeps id 3. A reuse check that compared ids alone would therefore
  // serve stale text. Gamma stays as it was.
  Sources next = two_apps_and_a_command();
  next.apps[0] = make_app("com.example.alpha", "Beta", "Beta");
  next.shortcuts = {"Stack"};
  next.commands[0].command.alias = "pear";
  // Passing first offers its entries for reuse, which the edits above must prevent.
  auto second = UnifiedIndex::build(std::move(next), first);

  EXPECT_FALSE(second->reused_entries());
  EXPECT_THAT(keys_of(second->search("beta", 10, std::nullopt)), ElementsAre("app:com.example.alpha"));
  // The application's key still contains "alpha", but the key is not searched. With the old title
  // gone nothing matches, and the create entry is all that is left.
  EXPECT_THAT(keys_of(second->search("alpha", 10, std::nullopt)), ElementsAre("create"));
  EXPECT_THAT(keys_of(second->search("gamma", 10, std::nullopt)), ElementsAre("app:com.example.gamma"));
  EXPECT_THAT(keys_of(second->search("stack", 10, std::nullopt)), ElementsAre("sc:Stack"));
  EXPECT_THAT(keys_of(second->search("shelf", 10, std::nullopt)), ElementsAre("create"));
  EXPECT_THAT(keys_of(second->search("pear", 10, std::nullopt)), ElementsAre("cmd:3"));
  EXPECT_EQ(second->item("cmd:3")->alias, "pear");
  // The earlier index is untouched.
  EXPECT_THAT(keys_of(first->search("apple", 10, std::nullopt)), ElementsAre("cmd:3"));
}

// The command comes in as a library record while commands stays empty, so its binding has to be
// found by command id 9 in the separate bindings.
TEST(UnifiedRebuild, LibraryRecordsStandForCommandsWithTheirBindings) {
  const quorvel_core::RecordPtr record =
      quorvel_core::make_record(make_command(9, "edit", "Editor", CommandType::path, "/Applications/Edit.app").command);
  Sources with_records;
  with_records.command_records = {record};
  with_records.bindings = {{9, command_type::Binding{command_type::BindingRole::app, "com.example.edit"}}};
  with_records.apps = {make_app("com.example.edit", "Edit", "Edit")};
  auto index = UnifiedIndex::build(std::move(with_records));
  // The bound application is covered by the command, and the binding makes the command an "app" one.
  EXPECT_THAT(keys_of(index->search("edit", 10, std::nullopt)), ElementsAre("cmd:9"));
  EXPECT_EQ(index->item("cmd:9")->command_type, "app");
  // A key has to be spelled as the index writes it. "+9" could be read as the number 9, yet it
  // names no item.
  EXPECT_FALSE(index->item("cmd:+9").has_value());
}

}  // namespace
}  // namespace quorvel_mac_core::search
