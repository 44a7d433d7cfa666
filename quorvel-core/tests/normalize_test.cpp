/*
 * Pins the text rules that matching and alias creation rest on: normalising, trimming white space
 * and deriving an alias from a name. Fixed tables give the expected bytes, and a random comparison
 * holds normalize against the plain ICU route. Trimming comes first in normalize, so that
 * comparison trims its text before handing it to ICU. Aliases follow separate rules: they keep
 * case and width, and their limit counts characters.
 */
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "normalize_icu.hpp"
#include "quorvel_core/alias.hpp"
#include "quorvel_core/normalize.hpp"

namespace quorvel_core {
namespace {

struct TextCase {
  std::string input;
  std::string expected;
};

TEST(Normalize, TrimsThenAppliesNfkcThenFoldsCase) {
  // The ß literal is split before its "e" because a hex escape swallows every hex digit after it:
  // \x9Fe would be read as one value.
  const std::vector<TextCase> cases = {
      {"  \xEF\xBC\xA6\xEF\xBD\x8F\xEF\xBD\x8F  ", "foo"},  // full-width Ｆｏｏ with blanks
      {"Stra\xC3\x9F"
       "e",
       "strasse"},                               // ß folds fully
      {" \t\u3000 ", ""},                        // white space only
      {"\u3000VS Code\u00A0", "vs code"},        // ideographic and no-break spaces trimmed
      {"\xEF\xAC\x81le", "file"},                // ﬁ ligature decomposes
      {"e\xCC\x81", "\xC3\xA9"},                 // e + combining acute composes to é
      {"\xE2\x85\xA0", "i"},                     // Roman numeral one
      {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},  // ΣΑ -> σα
      {"\xC4\xB0", "i\xCC\x87"},                 // İ: default folding, not the Turkic one
      {"\xE6\x9C\x8D\xE5\x8A\xA1 Server", "\xE6\x9C\x8D\xE5\x8A\xA1 server"},
      {"l\xC3\xBC", "l\xC3\xBC"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(normalize(c.input), c.expected) << c.input;
}

// 0xFF can't occur in valid UTF-8. It turns into U+FFFD while the "A" before it is still folded.
TEST(Normalize, InvalidBytesBecomeReplacementCharacters) { EXPECT_EQ(normalize("A\xFF"), "a\xEF\xBF\xBD"); }

TEST(Normalize, ShortcutRouteAgreesWithIcu) {
  // ASCII, the ideograph blocks and the pinyin letters skip ICU; mixed with anything else they must not.
  const std::vector<std::string> pieces = {"A",
                                           "z",
                                           "-",
                                           " ",
                                           "\t",
                                           "\x7F",
                                           "\xC3\xBC",
                                           "\xC3\xAA",
                                           "\xE4\xB8\xAD",
                                           "\xE3\x90\x80",
                                           "\xE9\xBF\xBF",
                                           "\xCC\x88",
                                           "\xCC\x84",
                                           "\xEF\xBC\xA1",
                                           "\xC3\x9C",
                                           "\xE3\x80\x80",
                                           "\xEF\xA4\x80"};
  // Joining up to five pieces puts shortcut text next to text that needs ICU. "A" followed by
  // U+0308, for example, must compose to ä, although "A" alone could take the shortcut.
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 6);
    for (int i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
    EXPECT_EQ(normalize(text), detail::nfkc_fold_icu(trim_white_space(text))) << text;
  }
}

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim_white_space("\u2028\u00A0a b\u205F\u0085"), "a b");
  EXPECT_EQ(trim_white_space("\u200Ba\u200B"), "\u200Ba\u200B");  // zero-width space is not White_Space
  // E3 80 are the first two bytes of U+3000 (E3 80 80), so the backward trim must not take the
  // fragment for a blank.
  EXPECT_EQ(trim_white_space("a\xE3\x80"), "a\xE3\x80");          // a cut-off tail is kept
  EXPECT_EQ(trim_white_space(""), "");
}

TEST(AliasFromName, CollapsesSeparatorsKeepsCaseAndLimitsLength) {
  const std::string letters200(200, 'x');
  const std::string letters127(127, 'y');
  // With the space turned into a hyphen, the first 128 characters are 127 y's and that hyphen. The
  // expected alias has no hyphen at its end, so the cut must not leave one there.
  const std::vector<TextCase> cases = {
      {"Visual Studio Code", "Visual-Studio-Code"},
      {"  --a --b--  ", "a-b"},
      {"a.b_c", "a.b_c"},
      {letters200, std::string(128, 'x')},
      {letters127 + " more", letters127},
      {" -\t\n- ", ""},
      {"\xE5\xBE\xAE\xE4\xBF\xA1 \x01 App", "\xE5\xBE\xAE\xE4\xBF\xA1-App"},
      {"a\u3000b", "a-b"},
      {"\xEF\xBC\xA6oo", "\xEF\xBC\xA6oo"},  // no normalisation
  };
  for (const TextCase& c : cases) EXPECT_EQ(alias_from_name(c.input), c.expected) << c.input;
}

TEST(AliasFromName, CountsCharactersNotBytes) {
  std::string han;
  // 130 characters take 390 bytes and the alias keeps 128 of them, 384 bytes. A limit of 128 bytes
  // would stop inside the 43rd character.
  for (int i = 0; i < 130; ++i) han += "\xE4\xB8\xAD";
  EXPECT_EQ(alias_from_name(han), han.substr(0, 128 * 3));
}

}  // namespace
}  // namespace quorvel_core
