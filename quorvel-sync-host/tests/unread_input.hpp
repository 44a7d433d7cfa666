#pragma once
// What the tests of a helper that stops reading look at: the bytes written to a process's standard input that it
// has not read yet.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>

// -1 when the pipe cannot be looked at.
inline int unread_input(pid_t pid) {
  const int fd = ::open(("/proc/" + std::to_string(pid) + "/fd/0").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  int bytes = -1;
  if (::ioctl(fd, FIONREAD, &bytes) != 0) bytes = -1;
  ::close(fd);
  return bytes;
}
