/*
 * Tests the rules a command must satisfy, mainly through one table. Each row changes a valid
 * command and names the message expected, or none if it should still pass; many rows sit on either
 * side of a limit. Some rows break two rules at once, which fixes the order in which the rules are
 * checked. The remaining tests cover creation with trimming, the order of aliases and equality
 * over the fields.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorvel_core/command.hpp"
#include "quorvel_core/texts.hpp"

namespace quorvel_core {
namespace {

// The base for the table and for the equality test. Its kind is the default, open, so rows about
// arguments or environment usually have to switch to program first.
Command valid_command() {
  Command c = Command::create("code", "VS Code", "/Applications/Visual Studio Code.app");
  return c;
}

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// A row's change runs on its own fresh command, so rows cannot affect each other and may stand in
// any order.
struct ValidationCase {
  std::string name;
  std::function<void(Command&)> change;
  std::string_view expected;  // empty: valid
};

TEST(CommandValidate, FirstBrokenRuleGivesItsMessage) {
  // Three bytes long, which shows what the limits count: 128 of these are 384 bytes and still pass
  // as an alias. For the category, 64 of them with a blank at each end also pass, so outer blanks
  // are not counted.
  const std::string han = "\xE4\xB8\xAD";
  const std::vector<ValidationCase> cases = {
      {"defaults", [](Command&) {}, ""},
      {"16 extra aliases",
       [](Command& c) {
         for (int i = 0; i < 16; ++i) c.extra_aliases.push_back("x" + std::to_string(i));
       },
       ""},
      {"17 extra aliases, all invalid",
       [](Command& c) {
         // Each of these aliases is invalid too, as is the primary below, yet the count is
         // reported: it is checked before any single alias.
         c.extra_aliases.assign(17, " ");
         c.alias = "";
       },
       texts::too_many_extra_aliases},
      {"empty alias", [](Command& c) { c.alias = ""; }, texts::alias_empty_or_blank},
      {"alias of blanks", [](Command& c) { c.alias = " \t"; }, texts::alias_empty_or_blank},
      {"inner blank", [](Command& c) { c.alias = "vs code"; }, texts::alias_empty_or_blank},
      {"inner ideographic space", [](Command& c) { c.alias = "vs\u3000code"; }, texts::alias_empty_or_blank},
      {"control character", [](Command& c) { c.alias = "a\x7F"; }, texts::alias_empty_or_blank},
      {"blank at one end", [](Command& c) { c.alias = " code"; }, ""},
      {"128 Chinese characters", [&](Command& c) { c.alias = repeat(han, 128); }, ""},
      {"129 Chinese characters", [&](Command& c) { c.alias = repeat(han, 129); }, texts::alias_too_long},
      {"duplicate after normalisation",
       [](Command& c) {
         c.alias = "Foo";
         // These bytes share nothing with "Foo"; the two become equal only once normalised.
         c.extra_aliases = {"\xEF\xBD\x86\xEF\xBD\x8F\xEF\xBD\x8F"};
       },
       texts::alias_duplicate},
      {"duplicate among extras",
       [](Command& c) {
         // The equal pair is not adjacent, so comparing neighbours alone would miss it.
         c.extra_aliases = {"a", "b", "A"};
       },
       texts::alias_duplicate},
      {"invalid extra before duplicate",
       [](Command& c) {
         // "code" repeats the primary alias and comes before the invalid "x y", so the duplicate
         // is reported.
         c.extra_aliases = {"code", "x y"};
       },
       texts::alias_duplicate},
      {"invalid extra after valid ones",
       [](Command& c) {
         // The mirror of the row above: the invalid "x y" comes before the second "a". Together
         // the two rows require one pass that checks each alias fully before the next.
         c.extra_aliases = {"a", "x y", "a"};
       },
       texts::alias_empty_or_blank},
      {"category with blanks around", [&](Command& c) { c.category = "  " + repeat(han, 2) + "  "; }, ""},
      {"category of 64", [&](Command& c) { c.category = " " + repeat(han, 64) + " "; }, ""},
      {"category of 65", [&](Command& c) { c.category = repeat(han, 65); }, texts::category_invalid},
      {"category starting with tab", [](Command& c) { c.category = "\twork"; }, texts::category_invalid},
      {"category with C1 control", [](Command& c) { c.category = "a\xC2\x85"; }, texts::category_invalid},
      {"target of blanks", [](Command& c) { c.target = "  \u3000"; }, texts::target_empty_or_nul},
      {"target with NUL", [](Command& c) { c.target = std::string("/bin\0x", 6); }, texts::target_empty_or_nul},
      {"target of 32000 bytes", [](Command& c) { c.target = std::string(32000, 't'); }, ""},
      {"target of 32001 bytes", [](Command& c) { c.target = std::string(32001, 't'); }, texts::field_too_long_or_nul},
      {"title of 4000 bytes", [](Command& c) { c.title = std::string(4000, 't'); }, ""},
      {"title of 4001 bytes", [](Command& c) { c.title = std::string(4001, 't'); }, texts::field_too_long_or_nul},
      {"argument with NUL",
       [](Command& c) {
         // Without this the command would be an open one with arguments, which is refused under a
         // message of its own.
         c.kind = ActionKind::program;
         // The explicit length keeps the NUL; built from the literal alone, the string would end
         // before it.
         c.args = {std::string("a\0", 2)};
       },
       texts::field_too_long_or_nul},
      {"working dir with NUL", [](Command& c) { c.working_dir = std::string("/\0", 2); }, texts::working_dir_invalid},
      {"working dir of 32001", [](Command& c) { c.working_dir = std::string(32001, 'w'); }, texts::working_dir_invalid},
      {"256 arguments",
       [](Command& c) {
         c.kind = ActionKind::program;
         c.args.assign(256, "a");
       },
       ""},
      {"257 arguments",
       [](Command& c) {
         c.kind = ActionKind::program;
         c.args.assign(257, "a");
       },
       texts::too_many_args},
      {"arguments of 32001 bytes",
       [](Command& c) {
         c.kind = ActionKind::program;
         // Each argument is within the limit for a single field, but together they hold 32001
         // bytes. The sum is limited as well, under the same message as the count.
         c.args = {std::string(16000, 'a'), std::string(16001, 'b')};
       },
       texts::too_many_args},
      {"env Path and PATH",
       [](Command& c) {
         c.kind = ActionKind::program;
         // The map compares bytes and so holds both names; the rule ignores case and sees one name
         // twice.
         c.env = {{"PATH", "/bin"}, {"Path", "/usr"}};
       },
       texts::env_name_duplicate},
      {"env names equal after full upper-casing",
       [](Command& c) {
         c.kind = ActionKind::program;
         // Upper-casing turns one letter of the second name into "SS", so a letter-by-letter
         // comparison would not find the clash. The literal is split because a hex escape would
         // otherwise take in the following "e".
         c.env = {{"STRASSE", "1"},
                  {"stra\xC3\x9F"
                   "e",
                   "2"}};
       },
       texts::env_name_duplicate},
      {"env name with =",
       [](Command& c) {
         c.kind = ActionKind::program;
         c.env = {{"A=B", "1"}};
       },
       texts::env_invalid},
      {"env empty name",
       [](Command& c) {
         c.kind = ActionKind::program;
         c.env = {{"", "1"}};
       },
       texts::env_invalid},
      {"env name of 257 bytes",
       [](Command& c) {
         c.kind = ActionKind::program;
         c.env = {{std::string(257, 'N'), "1"}};
       },
       texts::env_invalid},
      {"env value with NUL",
       [](Command& c) {
         c.kind = ActionKind::program;
         c.env = {{"A", std::string("\0", 1)}};
       },
       texts::env_invalid},
      {"env value of 32001",
       [](Command& c) {
         c.kind = ActionKind::program;
         c.env = {{"A", std::string(32001, 'v')}};
       },
       texts::env_invalid},
      {"128 env entries",
       [](Command& c) {
         c.kind = ActionKind::program;
         // Names V0 to V127 are distinct under any casing, so only the count is tested here.
         for (int i = 0; i < 128; ++i) c.env["V" + std::to_string(i)] = "1";
       },
       ""},
      {"129 env entries",
       [](Command& c) {
         c.kind = ActionKind::program;
         for (int i = 0; i < 129; ++i) c.env["V" + std::to_string(i)] = "1";
       },
       texts::env_invalid},
      {"duplicate env names before count",
       [](Command& c) {
         for (int i = 0; i < 129; ++i) c.env["V" + std::to_string(i)] = "1";
         // Clashes with "V0" and brings the map to 130 entries. The kind is still open, so this
         // row breaks three rules and shows that duplicate names are reported ahead of the other
         // two.
         c.env["v0"] = "2";
       },
       texts::env_name_duplicate},
      {"open with an argument", [](Command& c) { c.args = {"--new-window"}; }, texts::open_with_args_or_env},
      {"open with env",
       [](Command& c) {
         c.env = {{"A", "1"}};
       },
       texts::open_with_args_or_env},
      {"program with an argument",
       [](Command& c) {
         c.kind = ActionKind::program;
         c.args = {"--new-window"};
       },
       ""},
      {"id, revision and enabled unchecked",
       [](Command& c) {
         // Negative numbers pass: validation leaves these three fields alone.
         c.id = -5;
         c.revision = -1;
         c.enabled = false;
       },
       ""},
  };
  for (const ValidationCase& c : cases) {
    Command command = valid_command();
    c.change(command);
    // Validation must not tidy the command, for instance by trimming it, so the state before the
    // call is compared afterwards.
    const Command before = command;
    const auto result = command.validate();
    EXPECT_EQ(command, before) << c.name;
    if (c.expected.empty()) {
      // The error is asked for only when there is one.
      EXPECT_TRUE(result.has_value()) << c.name << ": " << (result ? "" : result.error());
    } else {
      // Ends the whole test if the command was accepted, since the next line reads the error.
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(result.error(), c.expected) << c.name;
    }
  }
}

TEST(ValidateCategory, StandsAlone) {
  EXPECT_TRUE(validate_category("").has_value());
  // A control character at the end counts as well, and is not trimmed away first.
  EXPECT_EQ(validate_category("work\n").error(), texts::category_invalid);
}

TEST(CommandCreate, TrimsTheThreeTextsAndFillsDefaults) {
  // The blanks include a tab and an ideographic space, so trimming has to know more than the ASCII
  // space.
  const Command c = Command::create(" code\u3000", "\tVS Code ", " /bin/x ");
  Command expected;
  expected.alias = "code";
  expected.title = "VS Code";
  expected.target = "/bin/x";
  // Comparing whole commands also proves that creation leaves every other field at its default.
  EXPECT_EQ(c, expected);
  EXPECT_EQ(c.kind, ActionKind::open);
  EXPECT_TRUE(c.enabled);
  EXPECT_EQ(c.id, 0);
  EXPECT_EQ(c.revision, 0);
}

TEST(CommandAliases, PrimaryFirstThenExtrasAsStored) {
  Command c = Command::create("Code", "t", "/x");
  // The leading blank must survive, since aliases are handed out as stored, not trimmed or
  // normalised.
  c.extra_aliases = {" vs", "VSC"};
  EXPECT_EQ(c.aliases(), (std::vector<std::string_view>{"Code", " vs", "VSC"}));
}

TEST(CommandEquality, ComparesEveryFieldByteForByte) {
  const Command base = valid_command();
  // One change for each field, in the order of the text form. A field added to the command needs a
  // row here, or an equality that forgets it goes unnoticed.
  const std::vector<std::function<void(Command&)>> changes = {
      [](Command& c) { c.id = 1; },
      [](Command& c) { c.alias = "Code"; },
      [](Command& c) { c.extra_aliases = {"x"}; },
      [](Command& c) { c.category = "c"; },
      [](Command& c) { c.title += " "; },
      [](Command& c) { c.target += "/"; },
      [](Command& c) { c.kind = ActionKind::program; },
      [](Command& c) { c.args = {"a"}; },
      [](Command& c) { c.working_dir = "/"; },
      [](Command& c) {
        c.env = {{"A", ""}};
      },
      [](Command& c) { c.enabled = false; },
      [](Command& c) { c.revision = 2; },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    Command changed = base;
    changes[i](changed);
    // The number is the position in the list above, counted from zero: "field 4" is the title.
    EXPECT_NE(changed, base) << "field " << i;
  }
  // Guards against an equality that is simply never true, which the loop alone would accept.
  EXPECT_EQ(Command(base), base);
}

}  // namespace
}  // namespace quorvel_core
