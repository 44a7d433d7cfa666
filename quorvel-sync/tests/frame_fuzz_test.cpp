// A bounded, deterministic fuzz run over the line decoders: seeds that reach every branch, mutated by a
// fixed-seed generator. A decoder may refuse anything; it must never crash or read out of bounds (the sanitizer
// build checks that), and whatever it accepts must encode again.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorvel_sync/ipc/frame.hpp"

namespace quorvel_sync::ipc {
namespace {

const std::vector<std::string> seeds = {
    R"({"id":1,"op":"hello","args":{"protocol":1}})"
    "\n",
    R"({"id":18446744073709551615,"op":"records.push","args":{"items":[{"recordId":"r","rev":1}]}})",
    R"({"id":2,"ok":true,"result":{"protocol":1,"version":"0.4.0"}})"
    "\n",
    R"({"id":3,"ok":false,"error":{"code":"locked","message":"请先解锁","details":{"a":[null,1.5,"中"]}}})",
    R"({"id":4,"ok":true})",
    "[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]",
    "",
};

std::string mutate(std::string text, std::mt19937& rng) {
  static const std::string tokens[] = {"{",   "}",  "[",    "]",      "\"",     ":",     ",",
                                       "\\u", "\\", "null", "-1",     "1e999",  "\xff",  "\xe4\xb8",
                                       "\n",  "\r", "0",    "\"id\"", "\"op\"", "\"ok\""};
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    const std::size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
    switch (rng() % 4) {
      case 0: text.insert(at, tokens[rng() % std::size(tokens)]); break;
      case 1:
        if (at < text.size()) text.erase(at, 1 + rng() % 3);
        break;
      case 2:
        if (at < text.size()) text[at] = static_cast<char>(rng());
        break;
      default: text = text.substr(0, at); break;
    }
  }
  return text;
}

TEST(FrameFuzz, DecodersRefuseOrRoundTripButNeverFail) {
  std::mt19937 rng(20261221);
  for (int round = 0; round < 20000; ++round) {
    const std::string line = mutate(seeds[rng() % seeds.size()], rng);
    if (auto request = decode_request_line(line)) {
      EXPECT_TRUE(decode_request_line(encode_line(*request)).has_value()) << line;
    }
    if (auto response = decode_response_line(line)) {
      EXPECT_TRUE(decode_response_line(encode_line(*response)).has_value()) << line;
    }
  }
}

}  // namespace
}  // namespace quorvel_sync::ipc
