/*
 * Decodes the hex public key supplied by the build; a malformed value surfaces as an error at run
 * time.
 */
#include "quorvel_cloud/update_manifest.hpp"

#ifndef QUORVEL_RELEASE_PUBLIC_KEY
#error "QUORVEL_RELEASE_PUBLIC_KEY is set by the build (CMake cache setting of the same name)"
#endif

namespace quorvel_cloud::update {

std::expected<PublicKey, std::string> release_public_key() { return decode_public_key_hex(QUORVEL_RELEASE_PUBLIC_KEY); }

}  // namespace quorvel_cloud::update
