#pragma once

#include <ostream>

#include "quorvel_mac_core/error.hpp"

namespace quorvel_mac_core {

// Readable failures in test output.
inline void PrintTo(const CoreError& e, std::ostream* os) { *os << e.to_json().dump(); }

}  // namespace quorvel_mac_core
