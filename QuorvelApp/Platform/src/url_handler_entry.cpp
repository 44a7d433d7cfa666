/*
 * Writes the desktop entry that offers the app for a URL scheme, and makes that entry the scheme's
 * default through an external tool. The tool is located first, then run once to ask for the
 * current default and a second time only if the answer differs. Each run blocks the caller until
 * the tool has closed its output and exited.
 */
#include "quorvel_app/platform/url_handler_entry.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "quorvel_app/platform/desktop_entry.hpp"

extern char** environ;

namespace quorvel_app::platform {
namespace {

// `tool` itself when it holds a slash, else the first executable of that name on PATH.
std::optional<std::string> findTool(const std::string& tool) {
  if (tool.find('/') != std::string::npos) {
    return ::access(tool.c_str(), X_OK) == 0 ? std::optional(tool) : std::nullopt;
  }
  const char* path = std::getenv("PATH");
  // PATH is walked one folder at a time: "/usr/bin::/bin" gives /usr/bin, then an empty part that
  // is skipped, then /bin. An unset PATH falls back to two standard folders, while a set but empty
  // one finds nothing.
  std::string_view rest = path ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (folder.empty()) continue;
    const std::string candidate = std::string(folder) + "/" + tool;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

struct ToolRun {
  int status = -1;  // the exit status, -1 when it could not run or ended by a signal
  std::string output;
};

// Runs the tool with every descriptor but 0-2 closed, default signal handling and an empty signal mask (the app
// blocks SIGTERM), its standard output captured.
ToolRun runTool(const std::string& program, const std::vector<std::string>& arguments) {
  ToolRun run;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the order added. The copy onto standard output must come before the closing
  // of everything above 2, which takes the pipe's own descriptors with it; the copy does not
  // inherit O_CLOEXEC and so survives the exec.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  // The argument list must end with a null pointer. The strings are borrowed from program and
  // arguments, which outlive the spawn call.
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipeFds[1]);
  // The parent's write end is closed by now. Were it still open, the loop below would never see
  // the end of the output. A failed spawn leaves status at -1 and the output empty.
  if (spawned == 0) {
    char buffer[512];
    for (;;) {
      const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      run.output.append(buffer, static_cast<std::size_t>(n));
    }
    // Waiting comes after the output is drained: a tool that fills the pipe would block on writing
    // and never exit. The wait also reaps the child, so no zombie stays behind.
    int waitStatus = 0;
    while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(waitStatus)) run.status = WEXITSTATUS(waitStatus);
  }
  ::close(pipeFds[0]);
  return run;
}

std::string trimmedLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

// The type gets a closing semicolon because MimeType is a list, and %u is where the desktop puts
// the clicked URL.
std::string UrlHandlerEntry::text() const {
  DesktopEntry entry{
      .name = appName, .exec = {executable}, .execFieldCode = "%u", .mimeType = mimeType() + ";", .noDisplay = true};
  return entry.text();
}

std::expected<void, std::string> UrlHandlerEntry::install(const std::optional<std::string>& applicationsFolder) const {
  const std::string folder = applicationsFolder ? *applicationsFolder : xdgDataHome() + "/applications";
  return writeDesktopFile(folder + "/" + fileName(), text());
}

std::expected<void, std::string> makeDefaultHandler(const UrlHandlerEntry& entry, const std::string& tool) {
  const auto program = findTool(tool);
  // A system without the tool is no error; the default handler just stays as it is.
  if (!program) return {};
  const ToolRun query = runTool(*program, {"query", "default", entry.mimeType()});
  // The tool ends its answer with a newline, so it is trimmed before comparing. A failed query
  // falls through to setting the default.
  if (query.status == 0 && trimmedLine(query.output) == entry.fileName()) return {};
  const ToolRun set = runTool(*program, {"default", entry.fileName(), entry.mimeType()});
  if (set.status != 0) return std::unexpected(tool + " default failed with status " + std::to_string(set.status));
  return {};
}

}  // namespace quorvel_app::platform
