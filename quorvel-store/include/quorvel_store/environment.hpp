#pragma once
// Failures that come from the machine rather than from the library file: a full disk, an exhausted quota, an
// input/output error, or a private copy that could not be written. A library that fails to open for one of
// these is not damaged, and must not be replaced by a backup on that account.

#include <string_view>

namespace quorvel_store {

// Whether a message of the store (or SQLite's or the system's text inside one) names such a failure.
bool is_environment_failure(std::string_view message);

}  // namespace quorvel_store
