/*
 * Converts key derivation parameters between their wire form, which names the algorithm, and the
 * form the crypto code uses. Only "argon2id" is accepted on the way in, and the limits are checked
 * before parameters are handed out.
 */
#include "quorvel_cloud/api.hpp"
#include "quorvel_cloud/texts.hpp"

namespace quorvel_cloud::api {

namespace {
constexpr std::string_view argon2id_name = "argon2id";
}  // namespace

Kdf Kdf::from_params(const crypto::KdfParams& params) {
  return Kdf{std::string(argon2id_name), params.memory_kib, params.iterations, params.parallelism, params.salt};
}

std::expected<crypto::KdfParams, std::string> Kdf::to_params() const {
  if (alg != argon2id_name) return std::unexpected(std::string(texts::unsupported_kdf));
  crypto::KdfParams params{salt, memory_kib, iterations, parallelism};
  if (auto valid = params.validate(); !valid) return std::unexpected(valid.error());
  return params;
}

}  // namespace quorvel_cloud::api
