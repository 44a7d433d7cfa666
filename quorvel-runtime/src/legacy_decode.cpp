// Legacy lists come as strict UTF-8 or in the Windows simplified-Chinese code page. Decoding is all or nothing:
// a list that does not decode completely is refused rather than read with replacement characters.

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <memory>
#include <vector>

#include "legacy_texts.hpp"
#include "quorvel_core/utf8.hpp"
#include "quorvel_runtime/legacy.hpp"

namespace quorvel_runtime::legacy {
namespace {

constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

// Decodes with ICU, stopping at the first malformed or unmapped sequence.
std::optional<std::string> decode_with(const char* converter_name, std::string_view bytes) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(converter_name, &status));
  if (U_FAILURE(status)) return std::nullopt;
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return std::nullopt;

  std::vector<UChar> units(bytes.size() + 1);
  const int32_t length = ucnv_toUChars(converter.get(), units.data(), static_cast<int32_t>(units.size()), bytes.data(),
                                       static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;

  int32_t needed = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &needed, units.data(), length, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  std::string text(static_cast<std::size_t>(needed), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(text.data(), needed, nullptr, units.data(), length, &status);
  if (U_FAILURE(status)) return std::nullopt;
  return text;
}

// The Encoding Standard's GBK decoder is its gb18030 decoder, which also reads a lone 0x80 as the euro sign.
// ICU's gb18030 converter refuses that byte, so the text is cut at such bytes and the pieces decoded apart;
// a cut made in the wrong place can only follow a malformed sequence, which its piece then refuses.
std::optional<std::string> decode_gbk(std::string_view bytes) {
  std::string text;
  std::size_t start = 0;
  std::size_t pos = 0;
  auto flush = [&](std::size_t end) {
    auto piece = decode_with("gb18030", bytes.substr(start, end - start));
    if (piece) text += *piece;
    return piece.has_value();
  };
  while (pos < bytes.size()) {
    const unsigned char b = static_cast<unsigned char>(bytes[pos]);
    if (b == 0x80) {
      if (!flush(pos)) return std::nullopt;
      text += "\u20AC";
      start = ++pos;
    } else if (b > 0x80 && pos + 1 < bytes.size() && bytes[pos + 1] >= '0' && bytes[pos + 1] <= '9') {
      pos += 4;
    } else {
      pos += b > 0x80 ? 2 : 1;
    }
  }
  if (!flush(bytes.size())) return std::nullopt;
  return text;
}

// The Encoding Standard's decode with GBK as the fallback: a byte-order mark picks its encoding.
std::optional<std::string> decode_windows_text(std::string_view bytes) {
  if (bytes.starts_with(utf8_bom)) {
    bytes.remove_prefix(utf8_bom.size());
    if (!quorvel_core::utf8::is_valid(bytes)) return std::nullopt;
    return std::string(bytes);
  }
  if (bytes.starts_with("\xFF\xFE")) return decode_with("UTF-16LE", bytes.substr(2));
  if (bytes.starts_with("\xFE\xFF")) return decode_with("UTF-16BE", bytes.substr(2));
  return decode_gbk(bytes);
}

}  // namespace

std::expected<DecodedText, std::string> decode_legacy_text(std::string_view bytes) {
  if (bytes.starts_with(utf8_bom)) bytes.remove_prefix(utf8_bom.size());
  if (quorvel_core::utf8::is_valid(bytes)) return DecodedText{std::string(bytes), std::string(texts::label_utf8)};
  auto decoded = decode_windows_text(bytes);
  if (!decoded) return std::unexpected(std::string(texts::undecodable));
  return DecodedText{std::move(*decoded), std::string(texts::label_gbk)};
}

}  // namespace quorvel_runtime::legacy
