// The real program under Xvfb: started with an export file to import, its review window is applied with a click on
// its apply button, found over AT-SPI, and the commands are then in the library, read back through the engine once
// the program has ended. Skipped, with a message, only when Xvfb or the accessibility bus cannot start.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/library.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quorvel_app::desktop_testing;

class ImportEndToEnd : public ProgramEndToEndTest {
 protected:
  ImportEndToEnd() : ProgramEndToEndTest("import", Accessibility::widgets) {}
};

TEST_F(ImportEndToEnd, AnExportFileIsReviewedAppliedAndInTheLibrary) {
  const fs::path file = root() / "commands.json";
  writeCommandExport(file, {"mail", "docs"});

  const fs::path log = root() / "quorvel.log";
  Child app = start({"--test-hotkey", "--no-open", "--debug-import", file.string()}, log);
  const std::string title = "审核要添加的命令";
  const std::string window = tools().waitForWindow(title);
  ASSERT_FALSE(window.empty()) << readFile(log);
  tools().xdotool({"windowsize", "--sync", window, "960", "620"});
  ASSERT_TRUE(widgets().showingEnabled("review.apply")) << readFile(log);
  tools().screenshot("windows/end-to-end-review.png");
  ASSERT_TRUE(widgets().click("review.apply"));
  // Applied, the review closes its window.
  ASSERT_TRUE(waitFor([&] { return tools().visibleWindow(title).empty(); })) << readFile(log);
  tools().screenshot("windows/end-to-end-applied.png");
  app.terminate();
  ASSERT_EQ(app.wait(20s), std::optional(0)) << readFile(log);

  const auto saved = libraryCommands(dataDir());
  ASSERT_TRUE(saved) << saved.error();
  std::vector<std::string> aliases;
  for (const auto& command : *saved) aliases.push_back(command.value("alias", ""));
  std::sort(aliases.begin(), aliases.end());
  EXPECT_EQ(aliases, (std::vector<std::string>{"docs", "mail"})) << readFile(log);
}

}  // namespace
