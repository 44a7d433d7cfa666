#pragma once
// The chunked fill behind crypto::fill_random, with the entropy call passed in so that a failing source can be
// tested; production code always passes getentropy.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace quorvel_cloud::detail {

using EntropySource = int (*)(void* buffer, std::size_t length);

// getentropy serves at most 256 bytes per call.
inline constexpr std::size_t entropy_chunk = 256;

// Front to back, one call per chunk; the first call that does not return 0 ends it (no retry) and the buffer is
// zeroed.
std::expected<void, std::string> fill_from(std::span<std::uint8_t> buffer, EntropySource source);

}  // namespace quorvel_cloud::detail
