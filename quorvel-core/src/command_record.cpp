// A command's record: the command and the texts matching reads, normalised and converted once.

#include <cstring>

#include "pinyin.hpp"
#include "quorvel_core/normalize.hpp"
#include "quorvel_core/search_index.hpp"

namespace quorvel_core {
namespace {

// The title's texts follow the aliases' three each.
constexpr std::size_t texts_per_alias = 3;
// The normalised title, its full pinyin, its initials, and last the normalised target.
constexpr std::size_t title_texts = 4;
// Set in the end offset of a text equal to the one before it, which is then not stored again: an ASCII alias
// is its own pinyin, and a title's pinyin initials are often its full pinyin.
constexpr std::uint32_t repeats_previous = std::uint32_t{1} << 31;

std::uint32_t read_u32(const char* at) {
  std::uint32_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

}  // namespace

// One block holds the count, an end offset for each text, then the bytes. "ls", "ls", "ls", "List"
// is stored as the count 4, the ends 2, 2 and 2 (the latter two with the repeat bit) and 6, then
// the six bytes "lsList". Offsets have to stay below 2^31, where the repeat bit sits.
DerivedTexts::DerivedTexts(const std::vector<std::string_view>& texts) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i == 0 || texts[i] != texts[i - 1]) bytes += texts[i].size();
  }
  const std::size_t header = sizeof(std::uint32_t) * (1 + texts.size());
  block_ = std::make_unique_for_overwrite<char[]>(header + bytes);
  const auto count = static_cast<std::uint32_t>(texts.size());
  std::memcpy(block_.get(), &count, sizeof count);
  char* end_at = block_.get() + sizeof count;
  char* text_at = block_.get() + header;
  std::uint32_t end = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string_view text = texts[i];
    std::uint32_t entry = end | repeats_previous;
    if (i == 0 || text != texts[i - 1]) {
      // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
      if (!text.empty()) std::memcpy(text_at + end, text.data(), text.size());
      end += static_cast<std::uint32_t>(text.size());
      entry = end;
    }
    std::memcpy(end_at, &entry, sizeof entry);
    end_at += sizeof entry;
  }
}

std::size_t DerivedTexts::size() const { return block_ ? read_u32(block_.get()) : 0; }

std::string_view DerivedTexts::operator[](std::size_t at) const {
  const std::size_t count = size();
  if (at >= count) return {};
  const char* ends = block_.get() + sizeof(std::uint32_t);
  const auto end_of = [&](std::size_t i) { return read_u32(ends + sizeof(std::uint32_t) * i); };
  while (end_of(at) & repeats_previous) --at;
  // The walk back stops at 0 at the latest, since the first text is never marked as a repeat. The
  // entry before `at` may be one, and its offset is right once the bit is cleared: with ends 2, 2,
  // 2, 6, index 3 reads bytes 2 to 6 and index 2 reads 0 to 2.
  const std::uint32_t start = at == 0 ? 0 : end_of(at - 1) & ~repeats_previous;
  return {ends + sizeof(std::uint32_t) * count + start, end_of(at) - start};
}

AliasIndex AliasList::alias_at(const DerivedTexts& texts, std::size_t at) {
  const std::size_t first = texts_per_alias * at;
  return {texts[first], texts[first + 1], texts[first + 2]};
}

AliasList CommandRecord::aliases() const {
  const std::size_t count = texts.size();
  // Inverts the layout of make_record: 13 texts are (13 - 4) / 3 = 3 aliases. Fewer than four
  // texts give 0 instead of an unsigned wrap.
  return {texts, count < title_texts ? 0 : (count - title_texts) / texts_per_alias};
}

// With two aliases the title's texts start at 6 and the target is 9.
std::string_view CommandRecord::normalized_title() const { return texts[texts_per_alias * aliases().size()]; }
std::string_view CommandRecord::title_pinyin_full() const { return texts[texts_per_alias * aliases().size() + 1]; }
std::string_view CommandRecord::title_pinyin_initials() const { return texts[texts_per_alias * aliases().size() + 2]; }
std::string_view CommandRecord::normalized_target() const { return texts[texts_per_alias * aliases().size() + 3]; }

RecordPtr make_record(Command command) {
  // These views point into `command`, so it is moved into the record only after their last use.
  const std::vector<std::string_view> aliases = command.aliases();
  std::vector<std::string> owned;
  owned.reserve(texts_per_alias * aliases.size() + title_texts);
  for (std::string_view alias : aliases) {
    PinyinForms pinyin = pinyin_forms(alias);
    // The three forms go side by side so that DerivedTexts can spot repeats; alias_at relies on
    // this order.
    owned.push_back(normalize(alias));
    owned.push_back(std::move(pinyin.full));
    owned.push_back(std::move(pinyin.initials));
  }
  owned.push_back(normalize(command.title));
  PinyinForms title_pinyin = pinyin_forms(owned.back());
  owned.push_back(std::move(title_pinyin.full));
  owned.push_back(std::move(title_pinyin.initials));
  owned.push_back(normalize(command.target));

  auto record = std::make_shared<CommandRecord>();
  record->texts = DerivedTexts(std::vector<std::string_view>(owned.begin(), owned.end()));
  record->command = std::move(command);
  return record;
}

}  // namespace quorvel_core
