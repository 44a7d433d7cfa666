#pragma once
// The text of an operating-system error number, as the recovery and import code pass it on to the user.

#include <cerrno>
#include <cstring>
#include <string>

namespace quorvel_runtime {

// `error` defaults to the errno of the call that just failed; read it before anything else can change it.
inline std::string io_error(int error = errno) { return std::strerror(error); }

}  // namespace quorvel_runtime
