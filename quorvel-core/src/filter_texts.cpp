#include "filter_texts.hpp"

#include <cstring>

#include "prepared_index.hpp"
#include "quorvel_core/utf8.hpp"
#include "search_query.hpp"
#include "search_rules.hpp"

namespace quorvel_core::detail {
namespace {

// Layout of one entry: its size in bytes (so that a refused entry is stepped over), the mask of its titles,
// aliases and pinyin forms, the mask of its target, the target, the number of aliases, then each alias and the
// title as a flags byte, the normalised text and, when they differ from it, the two pinyin forms. Numbers are
// native 32- and 64-bit values, texts a 32-bit length and their bytes.
constexpr unsigned char separated_flag = 1;
constexpr unsigned char pinyin_flag = 2;

template <typename T>
void put(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void put_text(std::string& out, std::string_view text) {
  put(out, static_cast<std::uint32_t>(text.size()));
  out.append(text);
}

std::uint64_t put_field(std::string& out, std::string_view normalized, std::string_view full,
                        std::string_view initials) {
  const bool pinyin = full != normalized || initials != normalized;
  out.push_back(static_cast<char>((has_separator(normalized) ? separated_flag : 0) | (pinyin ? pinyin_flag : 0)));
  put_text(out, normalized);
  std::uint64_t chars = char_mask(normalized);
  if (pinyin) {
    put_text(out, full);
    put_text(out, initials);
    chars |= char_mask(full) | char_mask(initials);
  }
  return chars;
}

std::uint32_t entry_size(const char* entry) {
  std::uint32_t size = 0;
  std::memcpy(&size, entry, sizeof size);
  return size;
}

class Reader {
 public:
  explicit Reader(const char* at) : at_(at) {}
  template <typename T>
  T take() {
    T value;
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  std::string_view text() {
    const auto length = take<std::uint32_t>();
    const std::string_view out(at_, length);
    at_ += length;
    return out;
  }

 private:
  const char* at_;
};

enum class CompactOrder { differs, prefix, equal };

// How the bytes of `text`'s non-separator characters stand to `compact`: `compact` begins them (prefix), is
// them (equal), or neither. The same as comparing the text's compact form, without building it.
CompactOrder compact_against(std::string_view text, std::string_view compact) {
  std::size_t k = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8::Decoded d = utf8::decode(text, pos);
    if (!is_separator(d.c)) {
      for (std::size_t i = 0; i < d.length; ++i) {
        if (k == compact.size()) return CompactOrder::prefix;
        if (text[pos + i] != compact[k++]) return CompactOrder::differs;
      }
    }
    pos += d.length;
  }
  return k == compact.size() ? CompactOrder::equal : CompactOrder::differs;
}

// Whether any alias rule (`alias`) or title rule holds for the field at `in`, which is read past either way.
bool field_keeps(Reader& in, const Query& q, bool alias) {
  const auto flags = in.take<unsigned char>();
  const std::string_view n = in.text();
  std::string_view full;
  std::string_view initials;
  if (flags & pinyin_flag) {
    full = in.text();
    initials = in.text();
  }
  // A text containing the query, beginning with it or equal to it holds it as a subsequence too.
  if (subsequence(q, n)) return true;
  if ((flags & separated_flag) || q.separated) {
    const CompactOrder order = compact_against(n, q.compact);
    if (alias && order == CompactOrder::equal) return true;
    if (!q.compact.empty() && order != CompactOrder::differs) return true;
  }
  // Pinyin forms equal to the text are not stored: the rules above already answered for them.
  return (flags & pinyin_flag) && (full.starts_with(q.text) || initials.starts_with(q.text));
}

}  // namespace

FilterTexts::FilterTexts(const std::vector<RecordPtr>& records) {
  ids_.reserve(records.size());
  for (const RecordPtr& record : records) add(*record);
  bytes_.shrink_to_fit();
}

FilterTexts::FilterTexts(const FilterTexts& previous, const std::vector<RecordPtr>& before,
                         const std::vector<RecordPtr>& records) {
  bytes_.reserve(previous.bytes_.size());
  ids_.reserve(records.size());
  std::size_t j = 0;
  std::size_t offset = 0;  // of entry j in `previous`
  const auto skip = [&] { offset += entry_size(previous.bytes_.data() + offset), ++j; };
  for (const RecordPtr& record : records) {
    while (j < before.size() && before[j] != record && before[j]->command.id < record->command.id) skip();
    if (j < before.size() && before[j] == record) {
      bytes_.append(previous.entry_at(offset));
      ids_.push_back(previous.ids_[j]);
      skip();
    } else {
      add(*record);
    }
  }
  bytes_.shrink_to_fit();
}

std::string_view FilterTexts::entry_at(std::size_t offset) const {
  return std::string_view(bytes_).substr(offset, entry_size(bytes_.data() + offset));
}

void FilterTexts::add(const CommandRecord& record) {
  const std::size_t start = bytes_.size();
  put(bytes_, std::uint32_t{0});
  const std::size_t masks = bytes_.size();
  put(bytes_, std::uint64_t{0});
  put(bytes_, char_mask(record.normalized_target()));
  put_text(bytes_, record.normalized_target());
  const AliasList aliases = record.aliases();
  put(bytes_, static_cast<std::uint32_t>(aliases.size()));
  std::uint64_t chars = 0;
  for (const AliasIndex alias : aliases)
    chars |= put_field(bytes_, alias.normalized, alias.pinyin_full, alias.pinyin_initials);
  chars |= put_field(bytes_, record.normalized_title(), record.title_pinyin_full(), record.title_pinyin_initials());
  const auto size = static_cast<std::uint32_t>(bytes_.size() - start);
  std::memcpy(bytes_.data() + start, &size, sizeof size);
  std::memcpy(bytes_.data() + masks, &chars, sizeof chars);
  ids_.push_back(record.command.id);
}

std::vector<std::uint32_t> FilterTexts::keep(std::string_view text) const {
  std::vector<std::uint32_t> kept;
  const auto count = static_cast<std::uint32_t>(ids_.size());
  if (text.empty()) {
    kept.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) kept[i] = i;
    return kept;
  }
  const Query q = prepare_query(text);
  const char* at = bytes_.data();
  for (std::uint32_t i = 0; i < count; ++i) {
    Reader in(at);
    at += in.take<std::uint32_t>();
    const auto chars = in.take<std::uint64_t>();
    const auto target_chars = in.take<std::uint64_t>();
    // Every rule needs the query's characters (its separators aside) in a title, alias or pinyin form; the
    // target needs all of them.
    const bool target_may = covers(target_chars, q.chars);
    if (!target_may && !covers(chars, q.solid_chars)) continue;
    const std::string_view target = in.text();
    if (target_may && target.find(q.text) != std::string_view::npos) {
      kept.push_back(i);
      continue;
    }
    const auto aliases = in.take<std::uint32_t>();
    bool keeps = false;
    for (std::uint32_t a = 0; a <= aliases && !keeps; ++a) keeps = field_keeps(in, q, a < aliases);
    if (keeps) kept.push_back(i);
  }
  return kept;
}

}  // namespace quorvel_core::detail
