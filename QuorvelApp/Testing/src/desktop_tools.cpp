#include "quorvel_app/desktop_testing/desktop_tools.hpp"

#include <iostream>
#include <sstream>

#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/program_paths.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"

namespace quorvel_app::desktop_testing {

namespace fs = std::filesystem;

namespace {

// xdotool prints one window id, in decimal, a line; its warnings go to the same file.
std::vector<std::string> windowIds(const std::string& printed) {
  std::vector<std::string> ids;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) ids.push_back(line);
  }
  return ids;
}

}  // namespace

DesktopTools::DesktopTools(std::vector<std::string> environment, fs::path folder)
    : environment_(std::move(environment)), output_(std::move(folder) / "tool.out") {}

std::string DesktopTools::run(const std::vector<std::string>& argv, std::chrono::milliseconds limit) const {
  fs::remove(output_);  // the child appends to it
  Child tool(argv, environment_, output_);
  // A tool still running is killed when `tool` goes; its caller then reads what it printed until then, so the test
  // output says why that may be cut short.
  if (!tool.wait(limit)) std::cerr << argv.front() << " did not end within " << limit.count() << " ms\n";
  return readFile(output_);
}

std::string DesktopTools::xdotool(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return run(argv);
}

std::vector<std::string> DesktopTools::visibleWindows(pid_t pid) const {
  return windowIds(xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid)}));
}

std::string DesktopTools::visibleWindow(const std::string& title) const {
  const auto ids = windowIds(xdotool({"search", "--onlyvisible", "--name", title}));
  return ids.empty() ? std::string() : ids.front();
}

std::string DesktopTools::waitForWindow(const std::string& title) const {
  std::string id;
  waitFor([&] { return !(id = visibleWindow(title)).empty(); });
  return id;
}

bool DesktopTools::waitForKeyboard(const std::string& window) const {
  return waitFor([&] {
    const auto focus = windowIds(xdotool({"getwindowfocus"}));
    return !focus.empty() && focus.front() == window;
  });
}

void DesktopTools::clickAt(int x, int y) const {
  xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

fs::path DesktopTools::screenshot(const fs::path& name, const std::string& window) const {
  const fs::path shot = screenshotsFolder() / name;
  fs::create_directories(shot.parent_path());
  fs::remove(shot);
  // A grab can fail while the server is busy reconfiguring a window: it is tried again, and a failure says why.
  std::string said;
  for (int attempt = 0; attempt < 3 && !fs::exists(shot); ++attempt) {
    said = run({"import", "-window", window, shot.string()}, std::chrono::seconds(20));
  }
  if (!fs::exists(shot)) std::cerr << "import could not save " << shot.string() << ": " << said << "\n";
  return shot;
}

}  // namespace quorvel_app::desktop_testing
