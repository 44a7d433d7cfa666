/*
 * Turns a text into two forms, its full pinyin and the initials of it. At each position the
 * longest phrase wins over single-character readings, since a character can read differently
 * inside a word, and a match moves the position past the whole word. Both forms grow in step and
 * are normalised only at the end.
 */
#include "pinyin.hpp"

#include <array>

#include "pinyin_phrases.hpp"
#include "pinyin_table.hpp"
#include "quorvel_core/normalize.hpp"
#include "quorvel_core/utf8.hpp"

namespace quorvel_core {
namespace {

void append_reading(std::string_view reading, std::string& full, std::string& initials) {
  full.append(reading);
  // The first letter may take more than one byte, as ü does, so its decoded length is cut.
  initials.append(reading.substr(0, utf8::decode(reading, 0).length));
}

// The longest word of the phrase table that starts at `pos`, given as its byte length and reading.
struct PhraseMatch {
  std::size_t bytes = 0;
  std::string_view reading;
};
// Collects the ends of up to four characters, then looks up ever shorter words. With three
// readable characters it tries three, then two; a single one is left to the character table.
PhraseMatch longest_phrase_at(std::string_view text, std::size_t pos) {
  // Byte ends of the next characters, as long as they have a reading of their own.
  std::array<std::size_t, pinyin_phrases::longest_phrase> ends{};
  std::size_t count = 0;
  for (std::size_t at = pos; count < ends.size() && at < text.size(); ++count) {
    const utf8::Decoded d = utf8::decode(text, at);
    if (pinyin_table::reading(d.c).empty()) break;
    at += d.length;
    ends[count] = at;
  }
  for (std::size_t n = count; n >= 2; --n) {
    const std::string_view word = text.substr(pos, ends[n - 1] - pos);
    if (const std::string_view reading = pinyin_phrases::reading(word); !reading.empty()) {
      return {word.size(), reading};
    }
  }
  return {};
}

}  // namespace

PinyinForms pinyin_forms(std::string_view text) {
  std::string full;
  std::string initials;
  full.reserve(text.size() * 2);
  initials.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (const PhraseMatch phrase = longest_phrase_at(text, pos); phrase.bytes != 0) {
      std::string_view syllables = phrase.reading;
      while (!syllables.empty()) {
        const std::size_t space = syllables.find(' ');
        append_reading(syllables.substr(0, space), full, initials);
        // After the last syllable find gives npos, and the empty view ends the loop. "yin yue"
        // adds yinyue to full and yy to initials.
        syllables = space == std::string_view::npos ? std::string_view() : syllables.substr(space + 1);
      }
      pos += phrase.bytes;
      continue;
    }
    const utf8::Decoded d = utf8::decode(text, pos);
    const std::string_view reading = pinyin_table::reading(d.c);
    if (!reading.empty()) {
      append_reading(reading, full, initials);
    } else if (!is_white_space(d.c)) {
      full.append(text.substr(pos, d.length));
      initials.append(text.substr(pos, d.length));
    }
    pos += d.length;
  }
  return {normalize(full), normalize(initials)};
}

}  // namespace quorvel_core
