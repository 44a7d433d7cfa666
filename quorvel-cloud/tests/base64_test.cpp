#include <gtest/gtest.h>

#include "quorvel_cloud/base64.hpp"

namespace quorvel_cloud {
namespace {

TEST(Base64, ReadsOnlyTheCanonicalForm) {
  EXPECT_EQ(decode_base64("AAEC/w=="), (Bytes{0, 1, 2, 0xFF}));
  EXPECT_EQ(decode_base64(""), Bytes{});
  const char* refused[] = {
      "AAEC/w",    // padding missing
      "AAEC/w=",   // padding short
      "AAEC_w==",  // URL-safe alphabet
      "AAEC-w==",
      "AAEC /w==",   // white space inside
      "AAEC/w==\n",  // line break at the end
      " AAEC/w==",
      "AAEC/x==",  // unused bits of the last character set
      "AB==",
      "AAEC/w==AA==",  // padding in the middle
      "A===",         "====",
  };
  for (const char* text : refused) EXPECT_FALSE(decode_base64(text).has_value()) << text;
  EXPECT_FALSE(decode_base64(std::string_view("AAE\0", 4)).has_value());
}

}  // namespace
}  // namespace quorvel_cloud
