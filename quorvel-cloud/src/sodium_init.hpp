#pragma once

namespace quorvel_cloud::detail {

// libsodium picks its fastest implementations at initialisation; safe to call from any thread, any number of times.
void ensure_sodium();

}  // namespace quorvel_cloud::detail
