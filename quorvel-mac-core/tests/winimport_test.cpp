/*
 * Tests how commands imported from Windows are adapted to this machine's applications.
 * is_windows_target decides whether a candidate needs work; if so, AppMatcher looks for an
 * application by the target's file name or the command's alias. adjust_candidate then returns the
 * candidate with either a rewritten command or an error, plus a binding when the application has a
 * bundle id. Candidates that already carry an error or have a Mac target pass through unchanged.
 */
#include "import/winimport.hpp"

#include <gtest/gtest.h>

namespace quorvel_mac_core::winimport {
namespace {

using quorvel_core::Command;
using quorvel_runtime::review::ReviewCandidate;

catalog::AppEntry app(std::string title, std::string bundle_id, std::string path) {
  catalog::AppEntry e;
  // The key is built from bundle_id before the next line moves the string away. Without an
  // identifier the path takes its place in the key.
  e.key = bundle_id.empty() ? "app:path:" + path : "app:" + bundle_id;
  e.bundle_id = std::move(bundle_id);
  e.path = path;
  e.file_stem = std::filesystem::path(path).stem().string();
  e.title = title;
  e.names = {title};
  return e;
}

// The default alias "x" matches none of the applications used here, so a match comes from the
// target's file name unless a test passes its own alias.
Command target(std::string t, std::string alias = "x") { return Command::create(alias, "", t); }

TEST(WinImport, RecognisesWindowsTargets) {
  struct Case {
    std::string target;
    bool windows;
  };
  // Edge cases include a quoted program with arguments, a trailing slash after .bat, and an
  // extension followed by a switch. "control" counts as a Windows name while "notepad" does not.
  // Percent-encoding in a web address and a lone percent sign are no environment references.
  const Case cases[] = {
      {R"(C:\Tools\app.exe)", true},
      {"c:/tools/app", true},
      {R"(\\server\share)", true},
      {"https://a.example/%41%42", false},
      {R"(%APPDATA%\x)", true},
      {"%APPDATA%/x", true},
      {"100%", false},
      {"control", true},
      {"Control.exe", true},
      {R"("C:\Windows\cmd.exe" /c dir)", true},
      {"notepad", false},
      {"run.bat/", true},
      {"explorer.exe /e", true},
      {"/Applications/Mail.app", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_windows_target(target(c.target)), c.windows) << c.target;
}

// Two percent signs are not enough: the text between them must be a name. Parentheses are allowed
// in it, but " off 20" is not a name, and neither is the empty text in "%%".
TEST(WinImport, EnvironmentReferenceNeedsANamedPair) {
  EXPECT_TRUE(has_env_reference("a%PATH%b"));
  EXPECT_TRUE(has_env_reference("%ProgramFiles(x86)%"));
  EXPECT_FALSE(has_env_reference("50% off 20%"));
  EXPECT_FALSE(has_env_reference("%%"));
}

TEST(WinImport, RewritesToAMatchingApplicationWithBinding) {
  const catalog::Catalog apps({app("Calculator", "com.apple.calculator", "/Applications/Calculator.app")});
  // The file stem "calc" differs from the application's name, but the alias "calculator" equals it
  // apart from case.
  Command old = target(R"(C:\Windows\calc.exe)", "calculator");
  old.category = "工具";
  auto [adjusted, binding] =
      adjust_candidate(ReviewCandidate{"list 第 1 项", old, std::nullopt, std::nullopt}, AppMatcher(apps.apps()));
  ASSERT_TRUE(adjusted.command.has_value());
  EXPECT_EQ(adjusted.command->target, "/Applications/Calculator.app");
  EXPECT_EQ(adjusted.command->title, "Calculator");
  // The category is the user's own and survives; target and title are taken from the application.
  EXPECT_EQ(adjusted.command->category, "工具");
  EXPECT_EQ(adjusted.warning, std::string("已改为 Mac 上的“Calculator”"));
  ASSERT_TRUE(binding.has_value());
  EXPECT_EQ(binding->value, "com.apple.calculator");
}

// A binding refers to the bundle id. Without one the command is still rewritten, and the path
// alone identifies the application.
TEST(WinImport, ApplicationWithoutIdentifierGivesNoBinding) {
  const catalog::Catalog apps({app("Tool", "", "/Applications/Tool.app")});
  auto [adjusted, binding] =
      adjust_candidate(ReviewCandidate{"o", target(R"(D:\bin\tool.exe)"), {}, {}}, AppMatcher(apps.apps()));
  EXPECT_TRUE(adjusted.command.has_value());
  EXPECT_FALSE(binding.has_value());
}

TEST(WinImport, BundlePathThatIsNotUtf8BecomesReplacementText) {
  // The hex escape ends after FF because "o" is no hex digit. The byte spoils the file stem, so
  // the match comes from the title "Tool".
  const catalog::Catalog apps({app("Tool", "", "/Applications/T\xFFol.app")});
  auto [adjusted, binding] =
      adjust_candidate(ReviewCandidate{"o", target(R"(D:\bin\tool.exe)"), {}, {}}, AppMatcher(apps.apps()));
  ASSERT_TRUE(adjusted.command.has_value());
  EXPECT_EQ(adjusted.command->target, "/Applications/T\uFFFDol.app");
}

TEST(WinImport, UnmatchedWindowsTargetIsBlocked) {
  const catalog::Catalog apps({app("Mail", "com.apple.mail", "/Applications/Mail.app")});
  auto [adjusted, binding] = adjust_candidate(ReviewCandidate{"o", target(R"(C:\x\unknown.exe)"), {}, std::string("w")},
                                              AppMatcher(apps.apps()));
  EXPECT_FALSE(adjusted.command.has_value());
  EXPECT_EQ(adjusted.error, std::string("这是 Windows 上的路径，在 Mac 上无法打开"));
  // Blocking adds an error but keeps the warning the candidate came with.
  EXPECT_EQ(adjusted.warning, std::string("w"));
  EXPECT_FALSE(binding.has_value());
}

TEST(WinImport, TheFirstApplicationInCatalogueOrderWithTheNameWins) {
  catalog::AppEntry by_stem = app("Editor Pro", "com.example.first", "/Applications/TOOL.app");
  catalog::AppEntry by_name = app("Tool", "com.example.second", "/Applications/Second.app");
  catalog::AppEntry alias_name = app("Other", "com.example.third", "/Applications/Third.app");
  alias_name.names.push_back("Launcher");
  const AppMatcher apps({by_stem, by_name, alias_name});
  // tool.exe fits the first entry by file stem and the second by title, both ignoring case.
  // Catalogue order decides, so a title does not outrank a stem.
  auto [first, first_binding] = adjust_candidate(ReviewCandidate{"o", target(R"(D:\bin\tool.exe)"), {}, {}}, apps);
  ASSERT_TRUE(first_binding);
  EXPECT_EQ(first_binding->value, "com.example.first");
  // No application is called "x", so the alias finds the third entry through its additional name.
  auto [named, named_binding] =
      adjust_candidate(ReviewCandidate{"o", target(R"(D:\bin\x.exe)", "launcher"), {}, {}}, apps);
  ASSERT_TRUE(named_binding);
  EXPECT_EQ(named_binding->value, "com.example.third");
}

// The errored candidate has a Windows target and still keeps its command, so an existing error
// ends the adjustment early. The Mac path stays although the catalogue is empty: it is not checked
// against known applications.
TEST(WinImport, CandidatesWithErrorsOrMacTargetsStayAsTheyAre) {
  const catalog::Catalog apps;
  ReviewCandidate errored{"o", target(R"(C:\x.exe)"), std::string("e"), {}};
  EXPECT_EQ(adjust_candidate(errored, AppMatcher(apps.apps())).first.command->target, R"(C:\x.exe)");
  ReviewCandidate mac{"o", target("/Applications/Mail.app"), {}, {}};
  EXPECT_EQ(adjust_candidate(mac, AppMatcher(apps.apps())).first.command->target, "/Applications/Mail.app");
}

}  // namespace
}  // namespace quorvel_mac_core::winimport
