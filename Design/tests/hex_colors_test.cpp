/*
 * Runs parseHex over a table of texts and compares each component with the expected value. The
 * cases cover both lengths, upper case, the optional "#" and "+", and input that reads as zero.
 */
#include <gtest/gtest.h>

#include "quorvel_design/rgba.hpp"

namespace quorvel_design {
namespace {

struct HexCase {
  const char* text;
  Rgba expected;
};

class ParseHex : public ::testing::TestWithParam<HexCase> {};

TEST_P(ParseHex, ReadsTheComponents) {
  const auto& [text, expected] = GetParam();
  const Rgba got = parseHex(text);
  EXPECT_DOUBLE_EQ(got.red, expected.red) << text;
  EXPECT_DOUBLE_EQ(got.green, expected.green) << text;
  EXPECT_DOUBLE_EQ(got.blue, expected.blue) << text;
  EXPECT_DOUBLE_EQ(got.alpha, expected.alpha) << text;
}

// "#fff" is 0x000fff, so red is 0, green 15/255 and blue 1. "#+ffffff" has seven characters after
// the "#", so it stays opaque. "#zzzzzzzz" has eight, so its zero value also gives alpha 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseHex,
    ::testing::Values(HexCase{"#2f6bff24", {0x2f / 255.0, 0x6b / 255.0, 1.0, 36 / 255.0}},
                      HexCase{"2f6bff24", {0x2f / 255.0, 0x6b / 255.0, 1.0, 36 / 255.0}},
                      HexCase{"2f6bff", {0x2f / 255.0, 0x6b / 255.0, 1.0, 1.0}},
                      HexCase{"#2F6BFF", {0x2f / 255.0, 0x6b / 255.0, 1.0, 1.0}},
                      HexCase{"#fff", {0.0, 15 / 255.0, 1.0, 1.0}}, HexCase{"#+ffffff", {1.0, 1.0, 1.0, 1.0}},
                      HexCase{"#zzzzzz", {0.0, 0.0, 0.0, 1.0}}, HexCase{"#zzzzzzzz", {0.0, 0.0, 0.0, 0.0}},
                      HexCase{"#", {0.0, 0.0, 0.0, 1.0}}, HexCase{"", {0.0, 0.0, 0.0, 1.0}},
                      HexCase{"#1000000000000000ff", {0.0, 0.0, 0.0, 1.0}},  // does not fit 64 bits
                      HexCase{"#000000a0", {0.0, 0.0, 0.0, 160 / 255.0}}));

}  // namespace
}  // namespace quorvel_design
