// macOS reports whether a volume is local in its mount flags. Linux has no such flag (its bit 0x1000 means
// "relatime"), so the local bit is derived from the file-system type: network and FUSE file systems are not
// local, whatever they are mounted from.

#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <array>
#include <cstdint>

#include "quorvel_mac_sys/platform.hpp"

namespace quorvel_mac_sys {
namespace {

// f_type values of remote and user-space file systems (linux/magic.h and the file systems' own sources).
constexpr std::array<std::uint32_t, 16> not_local_types = {
    0x6969,      // NFS
    0x517B,      // SMB
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x65735546,  // FUSE (sshfs, rclone, and every other user-space file system)
    0x73757245,  // Coda
    0x5346414F,  // AFS (kAFS)
    0x6B414653,  // AFS
    0x00C36400,  // Ceph
    0x01021997,  // 9P
    0x564C,      // NCP
    0x0BD00BD0,  // Lustre
    0x20030528,  // OrangeFS
    0x786F4256,  // VirtualBox shared folders
    0x47504653,  // GPFS
    0x7461636F,  // OCFS2
};

}  // namespace

std::optional<std::uint32_t> mount_flags(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string text(path);
  struct statfs info {};
  if (statfs(text.c_str(), &info) != 0) return std::nullopt;
  std::uint32_t flags = 0;
  bool local = true;
  for (const auto type : not_local_types) {
    if (static_cast<std::uint32_t>(info.f_type) == type) local = false;
  }
  if (local) flags |= mount_local_flag;
  if ((info.f_flags & ST_RDONLY) != 0) flags |= mount_read_only_flag;
  return flags;
}

}  // namespace quorvel_mac_sys
