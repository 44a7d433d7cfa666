#include "quorvel_store/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quorvel_store {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

std::error_code create_private_directories(const std::filesystem::path& given) {
  // "a/b/" names the folder b, as "a/b" does.
  const std::filesystem::path dir = given.has_filename() || !given.has_parent_path() ? given : given.parent_path();
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return {};
  // The parents made on the way are private too: they would show the folder's name to anyone.
  const auto parent = dir.parent_path();
  if (!parent.empty() && parent != dir) {
    if (auto failed = create_private_directories(parent)) return failed;
  }
  if (::mkdir(dir.c_str(), private_folder_mode) != 0 && errno != EEXIST) return last_error();
  // Another creator may have won the race; what stands there now must still be a folder.
  if (!std::filesystem::is_directory(dir, ec)) return ec ? ec : std::make_error_code(std::errc::not_a_directory);
  return {};
}

std::error_code create_private_file(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, private_file_mode);
  if (fd < 0) return errno == EEXIST ? std::error_code() : last_error();
  ::close(fd);
  return {};
}

}  // namespace quorvel_store
