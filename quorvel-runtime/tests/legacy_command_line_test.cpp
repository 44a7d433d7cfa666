/*
 * Table-driven checks turn one Windows-style command string into a target, arguments, an action
 * kind, and an optional warning or error. Most inputs go through legacy_command, which also
 * receives the folder used for relative targets. The last two tests call the tokenizer, the quote
 * check and the unquoted-path resolver directly, so a failure there points at one stage. No test
 * shares state with another, and the folders are plain path values that need not exist.
 */
#include <gtest/gtest.h>

#include "legacy_texts.hpp"
#include "quorvel_runtime/legacy.hpp"

namespace quorvel_runtime::legacy {
namespace {

using quorvel_core::ActionKind;

// One input with its full expected result. warned records only whether a warning exists; its
// wording is checked in a separate test.
struct Case {
  const char* name;
  std::string command;
  std::string target;
  std::vector<std::string> args;
  ActionKind kind;
  bool warned;
  std::optional<std::string_view> error;
};

TEST(LegacyCommand, SplitsWindowsCommandLines) {
  const Case cases[] = {
      {"unquoted path with blanks and an argument",
       R"(C:\Program Files\App\app.exe -x)",
       R"(C:\Program Files\App\app.exe)",
       {"-x"},
       ActionKind::program,
       true,
       std::nullopt},
      {"unquoted path with blanks alone",
       R"(C:\Program Files\App\app.exe)",
       R"(C:\Program Files\App\app.exe)",
       {},
       ActionKind::open,
       false,
       std::nullopt},
      {"quoted path and an argument",
       R"("C:\Program Files\App\app.exe" -x)",
       R"(C:\Program Files\App\app.exe)",
       {"-x"},
       ActionKind::program,
       false,
       std::nullopt},
      {"no program extension anywhere",
       R"(C:\Program Files\App\readme -x)",
       R"(C:\Program Files\App\readme -x)",
       {},
       ActionKind::open,
       false,
       std::nullopt},
      {"upper-case extension",
       R"(C:\My Apps\APP.EXE /s)",
       R"(C:\My Apps\APP.EXE)",
       {"/s"},
       ActionKind::program,
       true,
       std::nullopt},
      {"relative program", "notepad.exe a.txt", "notepad.exe", {"a.txt"}, ActionKind::program, false, std::nullopt},
      {"unclosed quote", R"("C:\x.exe -y)", R"(C:\x.exe -y)", {}, ActionKind::open, false, texts::unclosed_quote},
      {"blanks only", "   ", "", {}, ActionKind::open, false, texts::empty_command},
      {"empty quotes", R"("")", "", {}, ActionKind::open, false, texts::unsplittable},
  };
  // A target is guessed, and so warned about, only when an unquoted path containing blanks is cut
  // before arguments. "notepad.exe a.txt" splits without a guess, and a path with blanks but
  // nothing after it stays whole with kind open. Failed inputs also keep kind open.
  for (const auto& c : cases) {
    const LegacyCommand result = legacy_command("a", "t", c.command, std::filesystem::path("/lists"));
    EXPECT_EQ(result.command.target, c.target) << c.name;
    EXPECT_EQ(result.command.args, c.args) << c.name;
    EXPECT_EQ(result.command.kind, c.kind) << c.name;
    EXPECT_EQ(result.warning.has_value(), c.warned) << c.name;
    // The table holds string views while the result owns its text, so the expected value is copied
    // into a string before the two optionals are compared.
    EXPECT_EQ(result.error, c.error ? std::optional<std::string>(std::string(*c.error)) : std::nullopt) << c.name;
  }
}

TEST(LegacyCommand, WarningNamesTheGuessedTarget) {
  const LegacyCommand result = legacy_command("a", "t", R"(C:\Program Files\App\app.exe -x)", std::nullopt);
  EXPECT_EQ(*result.warning, texts::fill(texts::guessed_target, R"(C:\Program Files\App\app.exe)"));
}

// The list's folder is applied only to a relative program. A URL, an absolute path, or a call
// without a folder leaves working_dir empty.
TEST(LegacyCommand, WorkingFolderOnlyForRelativeTargets) {
  const std::filesystem::path folder("/lists");
  EXPECT_EQ(legacy_command("a", "t", "notepad.exe a.txt", folder).command.working_dir, "/lists");
  EXPECT_EQ(legacy_command("a", "t", "https://example.com", folder).command.working_dir, "");
  EXPECT_EQ(legacy_command("a", "t", "/usr/bin/true", folder).command.working_dir, "");
  EXPECT_EQ(legacy_command("a", "t", "notepad.exe", std::nullopt).command.working_dir, "");
}

// Backslashes are special only before a quote: each pair gives one backslash, and an odd one left
// over makes the quote literal. Three before a quote give \" inside the token; two give one
// backslash and a quote that opens a quoted part. The ideographic space U+3000 separates tokens
// too, and an empty quoted token is dropped.
TEST(LegacyCommand, SplitterFollowsWindowsBackslashRules) {
  struct Split {
    std::string text;
    std::vector<std::string> tokens;
  };
  const Split cases[] = {
      {R"(a\\\"b c)", {R"(a\"b)", "c"}},
      {R"("a b" c)", {"a b", "c"}},
      {R"(a\\"b c" d)", {R"(a\b c)", "d"}},
      {R"(a\b)", {R"(a\b)"}},
      {"a\u3000b", {"a", "b"}},
      {R"(x "" y)", {"x", "y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_command_line(c.text), c.tokens) << c.text;
  // One backslash escapes the quote, so nothing is left open. With two, the backslashes pair up
  // and the quote really opens.
  EXPECT_FALSE(has_unbalanced_quote(R"(a \"b)"));
  EXPECT_TRUE(has_unbalanced_quote(R"(a \\"b)"));
}

// The last component is nothing but ".exe", so there is no program name in front of the extension
// and no path is resolved.
TEST(LegacyCommand, ComponentNamedLikeAnExtensionHasNone) {
  EXPECT_FALSE(resolve_unquoted_path(R"(C:\dir\.exe "x")").has_value());
}

}  // namespace
}  // namespace quorvel_runtime::legacy
