/*
 * Opens URLs, files and applications, and shows items in their folder, by running desktop tools as
 * child processes. URLs and ordinary files end in run_xdg_open, while an application bundle has
 * its inner program started directly. Revealing an item asks the file manager over the session bus
 * with one client, then another, and finally opens the parent folder. The tools and callbacks are
 * set at construction, and open_wait limits each tool run. Results keep a missing tool apart from
 * a refusal, so callers can word the failure.
 */
#include "quorvel_mac_sys/workspace.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <system_error>
#include <utility>

#include "process.hpp"
#include "quorvel_mac_sys/paths.hpp"
#include "quorvel_mac_sys/platform.hpp"

namespace quorvel_mac_sys {
namespace {

// Plain range checks do not depend on the locale and accept negative char values, which the
// standard character functions do not.
bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// '%' is left out on purpose: is_absolute_url accepts it only when two hex digits follow.
bool is_uri_char(char c) {
  static constexpr std::string_view others = "-._~:/?#[]@!$&'()*+,;=";
  return is_alpha(c) || is_digit(c) || others.find(c) != std::string_view::npos;
}

std::string file_uri(const std::filesystem::path& path) {
  std::error_code ignored;
  // On failure the result is empty, and the path is then used as given.
  const auto absolute = std::filesystem::absolute(path, ignored);
  return "file://" + percent_encode((absolute.empty() ? path : absolute).native(), true);
}

}  // namespace

// Needs a scheme that starts with a letter, then only URI characters or complete escapes.
// "mailto:a" passes, "1x:a" and ":a" do not, and nothing is required after the colon.
bool is_absolute_url(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || !is_alpha(text[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  for (std::size_t i = colon + 1; i < text.size(); ++i) {
    if (text[i] == '%') {
      // The bound comes first so that both digits can be read. In "x:%4" the '%' is at 2 and the
      // size is 4, so the escape is cut short and refused.
      if (i + 2 >= text.size() || !is_hex(text[i + 1]) || !is_hex(text[i + 2])) return false;
      i += 2;
    } else if (!is_uri_char(text[i])) {
      return false;
    }
  }
  return true;
}

// Text without a colon is returned unchanged. A non-ASCII host also stays as it is, and
// is_absolute_url then refuses it.
std::string encode_url_text(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return text;
  // The scheme and, after "//", the host part stay as written; only what follows is encoded.
  std::size_t rest = colon + 1;
  if (text.compare(rest, 2, "//") == 0) {
    rest = text.find_first_of("/?#", rest + 2);
    if (rest == std::string::npos) return text;
  }
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out = text.substr(0, rest);
  for (std::size_t i = rest; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // '%' is not encoded, so an existing "%20" is not doubled. A space becomes %20 and the two
    // bytes of "é" become %C3%A9; other unsuitable characters are left for is_absolute_url to
    // refuse.
    if (c >= 0x80 || c == ' ') {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 0xF]);
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Both callbacks may be empty: without `executable` no bundle can be opened, and without `lookup`
// no bundle id is found.
LinuxWorkspace::LinuxWorkspace(PlatformTools tools, AppPathLookup lookup, BundleExecutable executable)
    : tools_(std::move(tools)), lookup_(std::move(lookup)), executable_(std::move(executable)) {}

OpenResult LinuxWorkspace::open_url(const std::string& url) {
  // Only an absolute URL reaches xdg-open, so no text can pass for one of its options.
  const std::string encoded = encode_url_text(url);
  if (!is_absolute_url(encoded)) return OpenResult::malformed;
  return run_xdg_open(encoded);
}

OpenResult LinuxWorkspace::run_xdg_open(const std::string& argument) const {
  // Checked before the run, because run_accepting answers false for a missing tool and for a
  // failing one alike.
  if (!detail::is_executable(tools_.xdg_open)) return OpenResult::tool_missing;
  return detail::run_accepting(tools_.xdg_open.native(), {argument}, tools_.open_wait) ? OpenResult::opened
                                                                                       : OpenResult::refused;
}

bool LinuxWorkspace::open_application(const std::filesystem::path& bundle) {
  const auto name = executable_ ? executable_(bundle) : std::nullopt;
  if (!name) return false;
  const std::filesystem::path program = bundle / "Contents" / "MacOS" / *name;
  struct stat st {};
  // The regular file test matters because a directory can also pass the X_OK check, where it means
  // permission to search.
  if (::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(program.c_str(), X_OK) != 0) return false;
  return spawn_detached(SpawnPlan{program, {}, std::nullopt, {}}).has_value();
}

OpenResult LinuxWorkspace::open_file(const std::filesystem::path& path) {
  struct stat st {};
  // The extension alone is not enough: a plain file with that extension goes to xdg-open like any
  // other.
  if (has_app_extension(path) && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return open_application(path) ? OpenResult::opened : OpenResult::refused;
  }
  std::error_code error;
  // An absolute path starts with "/", so a file named "-x" cannot be taken for an option.
  const auto absolute = std::filesystem::absolute(path, error);
  if (error) return OpenResult::refused;
  return run_xdg_open(absolute.native());
}

OpenResult LinuxWorkspace::reveal(const std::filesystem::path& path) {
  const std::string uri = file_uri(path);
  // gdbus reads its arguments as GVariant text: an array holding one quoted URI, then an empty
  // string. A failure here is not final, since the next client is still tried.
  if (detail::is_executable(tools_.gdbus) &&
      detail::run_accepting(tools_.gdbus.native(),
                            {"call", "--session", "--dest", "org.freedesktop.FileManager1", "--object-path",
                             "/org/freedesktop/FileManager1", "--method", "org.freedesktop.FileManager1.ShowItems",
                             "['" + uri + "']", "''"},
                            tools_.open_wait)) {
    return OpenResult::opened;
  }
  // The same call in dbus-send's typed notation. --print-reply makes it wait for the answer, so an
  // error from the bus shows in the exit status.
  if (detail::is_executable(tools_.dbus_send) &&
      detail::run_accepting(
          tools_.dbus_send.native(),
          {"--session", "--print-reply", "--dest=org.freedesktop.FileManager1", "--type=method_call",
           "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems", "array:string:" + uri, "string:"},
          tools_.open_wait)) {
    return OpenResult::opened;
  }
  // No file manager answers on the bus: the folder, opened with its default application, shows the item at least.
  std::error_code error;
  auto item = std::filesystem::absolute(path, error).lexically_normal();
  // A trailing slash leaves an empty file name. "/a/b/" is first cut to "/a/b" so that the folder
  // is "/a"; without this step the item itself would be opened.
  if (!item.has_filename()) item = item.parent_path();
  const auto folder = item.parent_path();
  if (error || folder.empty()) return OpenResult::refused;
  return run_xdg_open(folder.native());
}

std::optional<std::string> LinuxWorkspace::app_path_for_bundle_id(const std::string& bundle_id) {
  return lookup_ ? lookup_(bundle_id) : std::nullopt;
}

}  // namespace quorvel_mac_sys
