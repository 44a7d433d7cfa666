// Recovery keys as Crockford Base32: 160 bits are exactly 32 symbols, and the alphabet leaves out I, L, O and U
// so that a key copied by hand reads back (I and L as 1, O as 0).
#include "quorvel_cloud/crypto.hpp"
#include "quorvel_cloud/texts.hpp"
#include "unicode_text.hpp"

namespace quorvel_cloud::crypto {

namespace {
constexpr std::string_view alphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr std::size_t symbols = 32;
constexpr std::size_t group = 4;

int symbol_value(char32_t c) {
  if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
  if (c == 'I' || c == 'L') c = '1';
  if (c == 'O') c = '0';
  if (c > 0x7F) return -1;
  const auto at = alphabet.find(static_cast<char>(c));
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}
}  // namespace

std::string format_recovery_key(const RecoveryKey& recovery_key) {
  std::string out;
  out.reserve(symbols + symbols / group - 1);
  for (std::size_t i = 0; i < symbols; ++i) {
    // Symbol i holds bits 5i .. 5i+4, most significant first.
    unsigned value = 0;
    for (std::size_t bit = 5 * i; bit < 5 * i + 5; ++bit) {
      value = (value << 1) | ((recovery_key.data()[bit / 8] >> (7 - bit % 8)) & 1u);
    }
    if (i != 0 && i % group == 0) out += '-';
    out += alphabet[value];
  }
  return out;
}

std::expected<RecoveryKey, std::string> parse_recovery_key(std::string_view text) {
  const auto malformed = [] { return std::unexpected(std::string(texts::recovery_key_malformed)); };
  std::array<std::uint8_t, symbols> values{};
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto c = detail::next_scalar(text, pos);
    if (!c) return malformed();
    if (*c == '-' || detail::is_white_space(*c)) continue;
    const int value = symbol_value(*c);
    if (value < 0 || count == symbols) {
      wipe(values.data(), values.size());
      return malformed();
    }
    values[count++] = static_cast<std::uint8_t>(value);
  }
  if (count != symbols) {
    wipe(values.data(), values.size());
    return malformed();
  }
  RecoveryKey key;
  for (std::size_t bit = 0; bit < symbols * 5; ++bit) {
    const unsigned set = (values[bit / 5] >> (4 - bit % 5)) & 1u;
    key.data()[bit / 8] = static_cast<std::uint8_t>(key.data()[bit / 8] | (set << (7 - bit % 8)));
  }
  wipe(values.data(), values.size());
  return key;
}

}  // namespace quorvel_cloud::crypto
