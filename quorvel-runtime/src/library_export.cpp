// The export request: commands.json and commands.db built in "Quorvel-<stamp>.partial" under data_dir/exports
// and renamed only when both are complete and on disk, so a finished export folder always holds both files.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "export_document.hpp"
#include "quorvel_runtime/texts.hpp"
#include "quorvel_store/private_files.hpp"
#include "writer.hpp"

namespace quorvel_runtime {
namespace {

std::string system_error_text(int code) { return std::error_code(code, std::system_category()).message(); }

std::expected<void, std::string> write_new_file(const std::filesystem::path& file, std::string_view bytes) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, quorvel_store::private_file_mode);
  if (fd < 0) return std::unexpected(system_error_text(errno));
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      ::close(fd);
      return std::unexpected(system_error_text(code));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::fsync(fd) != 0) {
    int code = errno;
    ::close(fd);
    return std::unexpected(system_error_text(code));
  }
  if (::close(fd) != 0) return std::unexpected(system_error_text(errno));
  return {};
}

// Makes a folder's entries durable: the files of the building folder before it is renamed, and the rename
// itself afterwards.
std::expected<void, std::string> sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(system_error_text(errno));
  int result = ::fsync(fd);
  int code = errno;
  ::close(fd);
  if (result != 0) return std::unexpected(system_error_text(code));
  return {};
}

std::expected<ExportOutcome, std::string> build_in(Writer& writer, const std::vector<quorvel_core::Command>& commands,
                                                   const std::filesystem::path& building,
                                                   const std::filesystem::path& final_folder) {
  if (auto copied = writer.store.backup(building / "commands.db"); !copied) return std::unexpected(copied.error());
  auto text = render_export_document(commands);
  if (!text) return std::unexpected(text.error());
  if (auto written = write_new_file(building / "commands.json", *text); !written)
    return std::unexpected(written.error());
  if (auto synced = sync_folder(building); !synced) return std::unexpected(synced.error());

  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(final_folder, error)))
    return std::unexpected(std::string(texts::export_target_exists));
  // Never over an entry that appeared since the check: a rename would silently replace an empty folder.
  if (::renameat2(AT_FDCWD, building.c_str(), AT_FDCWD, final_folder.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return std::unexpected(std::string(texts::export_target_exists));
    return std::unexpected(system_error_text(errno));
  }
  // The export is complete even if the parent's flush fails; it only decides how soon the rename is durable.
  (void)sync_folder(final_folder.parent_path());
  return ExportOutcome{final_folder / "commands.db", final_folder / "commands.json", commands.size()};
}

}  // namespace

std::expected<ExportOutcome, std::string> export_into(Writer& writer, const std::filesystem::path& exports,
                                                      const std::string& name) {
  auto commands = writer.store.load();
  if (!commands) return std::unexpected(commands.error());
  std::error_code error = quorvel_store::create_private_directories(exports);
  if (error) return std::unexpected(error.message());
  std::filesystem::path building = exports / (name + ".partial");
  if (::mkdir(building.c_str(), quorvel_store::private_folder_mode) != 0)
    return std::unexpected(system_error_text(errno));

  auto outcome = build_in(writer, *commands, building, exports / name);
  if (!outcome) std::filesystem::remove_all(building, error);
  return outcome;
}

void handle(Writer& writer, requests::Export& request) {
  std::move(request.reply)
      .send(export_into(writer, writer.data_dir / "exports", "Quorvel-" + std::to_string(now_nanos())));
}

}  // namespace quorvel_runtime
