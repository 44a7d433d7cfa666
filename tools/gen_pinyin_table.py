#!/usr/bin/env python3
"""Writes quorvel-core/src/pinyin_table.cpp and pinyin_phrases.cpp from Debian packages.

One plain reading per Han character, the one people use in words: the most frequent toned reading of
Unihan's kHanyuPinlu (a neutral-tone particle reading only when it is ten times as frequent), else the first
kMandarin reading; tone marks removed, "ü" and "ê" kept. The table is two-level so that a lookup is two array
indexings: the code point's block of 256 selects a page (0 is the shared empty page), and the low byte selects a
syllable number within the page (0 means no reading).

The phrase table lists the words whose reading differs from their characters' own readings (音乐 is "yin yue",
银行 "yin hang"), taken from the word list with readings of the rime-data-pinyin-simp package, the most used
reading of each word. Only words of Han characters that all have a reading are kept; the table is sorted by the
words' bytes so that a lookup is a binary search.

Run it again when a data package changes and commit the result (apt-get install unicode-data
rime-data-pinyin-simp).

Usage: tools/gen_pinyin_table.py [Unihan_Readings.txt.bz2] [pinyin_simp.dict.yaml] [output folder]
"""

import bz2
import os
import re
import sys
import unicodedata

DEFAULT_SOURCE = "/usr/share/unicode/Unihan_Readings.txt.bz2"
DEFAULT_WORDS = "/usr/share/rime-data/pinyin_simp.dict.yaml"
DEFAULT_OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "quorvel-core", "src")

# Planes 0 to 3 hold every Han character Unihan gives a reading; a code point above gets none.
CODE_POINT_LIMIT = 0x40000
PAGE_BITS = 8
PAGE_SIZE = 1 << PAGE_BITS

# Grave, acute, macron and caron mark the tones; the diaeresis of ü and the circumflex of ê are letters.
TONE_MARKS = {"\u0300", "\u0301", "\u0304", "\u030c"}


def plain_reading(reading):
    decomposed = unicodedata.normalize("NFD", reading)
    kept = "".join(ch for ch in decomposed if ch not in TONE_MARKS)
    return unicodedata.normalize("NFC", kept).lower()


def has_tone(reading):
    return any(ch in TONE_MARKS for ch in unicodedata.normalize("NFD", reading))


# A neutral-tone reading is taken only when it dwarfs every toned one (的 "de", 了 "le"); otherwise the toned
# reading is the one people type in words (地 "di" in 地图, though the particle "de" is counted more often).
NEUTRAL_DOMINANCE = 10


def most_used_reading(value):
    """The kHanyuPinlu reading with the highest count, toned readings before a neutral tone they rival."""
    counted = []
    for item in value.split():
        match = re.fullmatch(r"(.+)\((\d+)\)", item)
        if not match:
            raise SystemExit(f"unexpected kHanyuPinlu value {value!r}")
        counted.append((match.group(1), int(match.group(2))))
    toned = [item for item in counted if has_tone(item[0])]
    neutral = [item for item in counted if not has_tone(item[0])]
    if not toned:
        return max(neutral, key=lambda item: item[1])[0]
    best_toned = max(toned, key=lambda item: item[1])
    if neutral:
        best_neutral = max(neutral, key=lambda item: item[1])
        if best_neutral[1] >= NEUTRAL_DOMINANCE * best_toned[1]:
            return best_neutral[0]
    return best_toned[0]


def read_readings(source):
    mandarin, frequent = {}, {}
    with bz2.open(source, "rt", encoding="utf-8") as lines:
        for line in lines:
            if line.startswith("#") or not line.strip():
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            if field == "kMandarin":
                chosen, into = value.split()[0], mandarin
            elif field == "kHanyuPinlu":
                chosen, into = most_used_reading(value), frequent
            else:
                continue
            code_point = int(code[2:], 16)
            if code_point >= CODE_POINT_LIMIT:
                raise SystemExit(f"reading outside the table's range: {code}")
            reading = plain_reading(chosen)
            if not reading or any(not (ch.isalpha() and ch.islower()) for ch in reading):
                raise SystemExit(f"unexpected reading {value!r} for {code}")
            into[code_point] = reading
    return {**mandarin, **frequent}


def rime_syllable(syllable):
    """A syllable of the word list in the character table's spelling: "v" is "ü", and so is the u of lue/nue."""
    syllable = syllable.replace("v", "ü")
    return {"lue": "lüe", "nue": "nüe"}.get(syllable, syllable)


def read_phrases(source, readings):
    best = {}
    in_body = False
    with open(source, encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if line == "...":
                in_body = True
                continue
            if not in_body or not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            word, syllables = fields[0], fields[1].split() if len(fields) > 1 else []
            weight = int(fields[2]) if len(fields) > 2 and fields[2].isdigit() else 0
            if len(word) < 2 or len(syllables) != len(word) or any(ord(ch) not in readings for ch in word):
                continue
            syllables = [rime_syllable(s) for s in syllables]
            if any(not (ch.isalpha() and ch.islower()) for s in syllables for ch in s):
                raise SystemExit(f"unexpected reading {fields[1]!r} for {word}")
            if word not in best or best[word][1] < weight:
                best[word] = (syllables, weight)
    return {word: " ".join(syllables) for word, (syllables, _) in best.items()
            if syllables != [readings[ord(ch)] for ch in word]}


def c_string(text):
    return '"' + "".join(ch if ord(ch) < 0x80 else "".join(f"\\{b:03o}" for b in ch.encode("utf-8"))
                         for ch in text) + '"'


def wrapped(values, width=118, indent="    "):
    lines, line = [], indent
    for value in values:
        item = value + ","
        if len(line) + len(item) > width:
            lines.append(line.rstrip())
            line = indent
        line += item
    if line.strip():
        lines.append(line.rstrip())
    return "\n".join(lines)


def render(readings):
    syllables = [""] + sorted(set(readings.values()))
    number = {s: i for i, s in enumerate(syllables)}
    page_numbers = sorted({cp >> PAGE_BITS for cp in readings})
    if len(page_numbers) + 1 > 0xFFFF or len(syllables) > 0xFFFF:
        raise SystemExit("table does not fit 16-bit indices")
    page_of = [0] * (CODE_POINT_LIMIT >> PAGE_BITS)
    for i, page in enumerate(page_numbers, start=1):
        page_of[page] = i
    cells = [0] * PAGE_SIZE
    for page in page_numbers:
        base = page << PAGE_BITS
        cells.extend(number.get(readings.get(base + low, ""), 0) for low in range(PAGE_SIZE))

    return f"""// Generated by tools/gen_pinyin_table.py from Unihan_Readings (the most used toned kHanyuPinlu reading, else
// the first kMandarin reading; tones removed).
// Do not edit by hand: run the script again.
// clang-format off

#include "pinyin_table.hpp"

#include <cstddef>
#include <cstdint>

namespace quorvel_core::pinyin_table {{
namespace {{

constexpr std::string_view syllables[{len(syllables)}] = {{
{wrapped(c_string(s) for s in syllables)}
}};

// Page number of each block of {PAGE_SIZE} code points; 0 is the empty page.
constexpr std::uint16_t page_of[{len(page_of)}] = {{
{wrapped(str(p) for p in page_of)}
}};

// Syllable number per code point, {PAGE_SIZE} per page, the empty page first.
constexpr std::uint16_t cells[{len(cells)}] = {{
{wrapped(str(c) for c in cells)}
}};

}}  // namespace

std::string_view reading(char32_t c) {{
  if (c >= {hex(CODE_POINT_LIMIT)}) return {{}};
  return syllables[cells[(std::size_t{{page_of[c >> {PAGE_BITS}]}} << {PAGE_BITS}) | (c & {hex(PAGE_SIZE - 1)})]];
}}

}}  // namespace quorvel_core::pinyin_table
"""


def render_phrases(phrases):
    words = sorted(phrases, key=lambda word: word.encode("utf-8"))
    longest = max(len(word) for word in words)
    entries = "\n".join(f"    {{{c_string(word)}, {c_string(phrases[word])}}}," for word in words)
    return f"""// Generated by tools/gen_pinyin_table.py from rime-data-pinyin-simp's word list: the words whose reading
// differs from their characters' own readings. Do not edit by hand: run the script again.
// clang-format off

#include "pinyin_phrases.hpp"

#include <algorithm>

namespace quorvel_core::pinyin_phrases {{
namespace {{

struct Phrase {{
  std::string_view word;
  std::string_view reading;
}};

// Sorted by the words' bytes.
constexpr Phrase phrases[{len(words)}] = {{
{entries}
}};

}}  // namespace

std::string_view reading(std::string_view word) {{
  const auto* end = std::end(phrases);
  const auto* found = std::lower_bound(std::begin(phrases), end, word,
                                       [](const Phrase& phrase, std::string_view key) {{ return phrase.word < key; }});
  return found != end && found->word == word ? found->reading : std::string_view();
}}

}}  // namespace quorvel_core::pinyin_phrases
""", longest


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_SOURCE
    words = sys.argv[2] if len(sys.argv) > 2 else DEFAULT_WORDS
    output = sys.argv[3] if len(sys.argv) > 3 else DEFAULT_OUTPUT
    readings = read_readings(source)
    phrases, longest = render_phrases(read_phrases(words, readings))
    for name, text in (("pinyin_table.cpp", render(readings)), ("pinyin_phrases.cpp", phrases)):
        with open(os.path.join(output, name), "w", encoding="utf-8", newline="\n") as out:
            out.write(text)
    print(f"longest phrase: {longest} characters")


if __name__ == "__main__":
    main()
