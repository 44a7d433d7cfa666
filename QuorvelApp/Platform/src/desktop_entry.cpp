/*
 * Builds the text of a desktop entry and stores it by writing a temporary file and renaming it
 * over the target, so a reader finds either the old entry or the complete new one. Arguments are
 * quoted one by one before they are joined into the Exec line. The folder helpers at the end give
 * the base folders for such entries.
 */
#include "quorvel_app/platform/desktop_entry.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quorvel_app::platform {
namespace fs = std::filesystem;

std::string desktopExecArgument(const std::string& argument) {
  // Inside quotes `"`, `` ` ``, `$` and `\` take a backslash; the string-value level then doubles every
  // backslash once more.
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$') {
      // Two backslashes reach the file: a$b becomes "a\\$b".
      quoted += "\\\\";
      quoted += c;
    } else if (c == '\\') {
      quoted += "\\\\\\\\";
    } else if (c == '%') {
      // A single % would start a field code.
      quoted += "%%";
    } else if (c == '\n') {
      // A raw line feed would end the Exec line early.
      quoted += "\\n";
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string DesktopEntry::text() const {
  std::string execLine;
  for (const auto& argument : exec) {
    if (!execLine.empty()) execLine += ' ';
    execLine += desktopExecArgument(argument);
  }
  // The field code stays unquoted, since quoting would double its % and make it plain text.
  if (!execFieldCode.empty()) execLine += " " + execFieldCode;
  std::string out = "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + execLine + "\n";
  if (!mimeType.empty()) out += "MimeType=" + mimeType + "\n";
  if (noDisplay) out += "NoDisplay=true\n";
  return out;
}

std::expected<void, std::string> writeDesktopFile(const std::string& path, const std::string& text) {
  {
    std::ifstream existing(path, std::ios::binary);
    std::stringstream current;
    current << existing.rdbuf();
    // An unchanged entry is not rewritten; a missing file fails the stream test and goes on to the
    // write.
    if (existing && current.str() == text) return {};
  }
  std::error_code ec;
  // The error is not checked here: without the folder, the open below fails and reports it.
  fs::create_directories(fs::path(path).parent_path(), ec);
  // In the target's own folder, so the rename stays within one file system.
  const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  const bool complete = written == text.size() && ::fsync(fd) == 0;
  // Saved because close may overwrite errno.
  const int savedErrno = errno;
  ::close(fd);
  if (!complete || std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = complete ? errno : savedErrno;
    ::unlink(temporary.c_str());
    return std::unexpected(std::string(std::strerror(error)));
  }
  return {};
}

namespace {
std::string xdgFolder(const char* variable, const char* fallbackUnderHome) {
  // An empty or relative value counts as unset.
  if (const char* value = std::getenv(variable); value && *value == '/') return value;
  const char* home = std::getenv("HOME");
  return (fs::path(home ? home : "/") / fallbackUnderHome).string();
}
}  // namespace

std::string xdgConfigHome() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }
std::string xdgDataHome() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

}  // namespace quorvel_app::platform
