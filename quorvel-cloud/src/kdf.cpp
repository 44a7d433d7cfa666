// Password wrapping key: Argon2id through libargon2, which (unlike libsodium 1.0.18) takes salts of 16 to 64
// bytes and up to 8 lanes, as stored key envelopes may use.
#include <argon2.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "quorvel_cloud/crypto.hpp"
#include "quorvel_cloud/texts.hpp"
#include "unicode_text.hpp"

namespace quorvel_cloud::crypto {

namespace {
// validate() accepts values equal to these limits; parallelism has no minimum constant, as its
// floor is simply "not 0".
constexpr std::uint32_t min_memory_kib = 19456;
constexpr std::uint32_t max_memory_kib = 1048576;
constexpr std::uint32_t min_iterations = 2;
constexpr std::uint32_t max_iterations = 20;
constexpr std::uint32_t max_parallelism = 8;
constexpr std::size_t min_salt = 16;
constexpr std::size_t max_salt = 64;

// Zeroes an ICU string's buffer before it is released.
void wipe_unicode(icu::UnicodeString& text) {
  if (text.isBogus() || text.length() == 0) return;
  // Opening the buffer with -1 keeps its present capacity, so the whole allocation is cleared and
  // not just the characters in use. releaseBuffer(0) must follow to make the string usable again,
  // now empty.
  UChar* buffer = text.getBuffer(-1);
  if (buffer != nullptr) {
    wipe(buffer, static_cast<std::size_t>(text.getCapacity()) * sizeof(UChar));
    text.releaseBuffer(0);
  }
}
}  // namespace

std::expected<KdfParams, std::string> KdfParams::generate() {
  KdfParams params;
  // The salt gets its size first because fill_random fills exactly the span it is given; an empty
  // one would succeed without a single random byte.
  params.salt.resize(default_salt_size);
  if (auto filled = fill_random(params.salt); !filled) return std::unexpected(filled.error());
  params.memory_kib = default_memory_kib;
  params.iterations = default_iterations;
  params.parallelism = default_parallelism;
  return params;
}

std::expected<void, std::string> KdfParams::validate() const {
  // The floor is checked before the ceiling, so parameters that break both, say 1 iteration with a
  // 100-byte salt, are reported as below the floor.
  if (parallelism == 0 || iterations < min_iterations || memory_kib < min_memory_kib || salt.size() < min_salt) {
    return std::unexpected(std::string(texts::kdf_below_floor));
  }
  if (salt.size() > max_salt || parallelism > max_parallelism || iterations > max_iterations ||
      memory_kib > max_memory_kib) {
    return std::unexpected(std::string(texts::kdf_above_ceiling));
  }
  return {};
}

// Brings a password to Unicode NFC, so that "é" typed as one character or as "e" plus a combining
// accent gives the same bytes and hence the same key. If ICU reports an error, the input bytes are
// returned as they are.
std::string normalize_password(std::string_view password) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  icu::UnicodeString source =
      icu::UnicodeString::fromUTF8(icu::StringPiece(password.data(), static_cast<int32_t>(password.size())));
  icu::UnicodeString normalized;
  if (U_SUCCESS(status)) nfc->normalize(source, normalized, status);
  std::string out;
  if (U_SUCCESS(status)) {
    // One UTF-16 unit takes at most 3 bytes in UTF-8 (a surrogate pair takes 4 for two units), so
    // the string never has to grow and leave a copy of the password in freed memory.
    out.reserve(static_cast<std::size_t>(normalized.length()) * 3);
    normalized.toUTF8String(out);
  } else {
    out.assign(password);
  }
  wipe_unicode(source);
  wipe_unicode(normalized);
  return out;
}

std::expected<SecretKey, std::string> password_kek(std::string_view password, const KdfParams& params) {
  // Parameters may come from a stored envelope, so they are checked before Argon2 is asked to
  // allocate memory_kib.
  if (auto valid = params.validate(); !valid) return std::unexpected(valid.error());
  std::string normalized = normalize_password(password);
  // Length is counted in Unicode scalars after normalization: "e" plus a combining acute accent
  // counts as 1, not as 2 or as its bytes.
  if (detail::count_scalars(normalized) < min_password_chars) {
    wipe(normalized);
    return std::unexpected(texts::fill_text(texts::password_too_short, {std::to_string(min_password_chars)}));
  }
  SecretKey key;
  const int rc = argon2id_hash_raw(params.iterations, params.memory_kib, params.parallelism, normalized.data(),
                                   normalized.size(), params.salt.data(), params.salt.size(), key.data(), key.size());
  // Wiped before the result is looked at, so the failure path leaves no password behind either.
  wipe(normalized);
  if (rc != ARGON2_OK) return std::unexpected(std::string(texts::password_derivation_failed));
  return key;
}

}  // namespace quorvel_cloud::crypto
