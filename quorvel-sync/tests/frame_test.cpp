/*
 * Checks the codec for one-line IPC messages in both directions: encoded lines are compared byte
 * for byte, and hand-written lines are decoded and must be accepted or refused. A request is
 * settled in one step by decode_request_line, and the refusals tested carry either the malformed
 * text or the too-long text. A response takes two steps: decode_response_line checks the shape of
 * the line, then into_result turns the decoded response into a value or an ErrorBody, so a line
 * can decode well and still end as an error.
 */
#include "quorvel_sync/ipc/frame.hpp"

#include <gtest/gtest.h>

#include "quorvel_core/strict_json.hpp"

#include <string>

#include "quorvel_sync/ipc/texts.hpp"

namespace ipc = quorvel_sync::ipc;
using nlohmann::json;

namespace {

// Builds arrays one inside the other with the innermost left empty, so a depth of 2 gives [[]].
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A request line whose total size before the line end is exactly `size`, padded inside the args text.
std::string request_of_size(std::size_t size) {
  // The head is 30 bytes and the tail 2, so a size of 100 gets 68 bytes of padding.
  const std::string head = R"({"id":5,"op":"status","args":")";
  const std::string tail = R"("})";
  // The subtraction is unsigned: a size under 32 would wrap round to a huge padding count instead
  // of giving a short line.
  return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

TEST(FrameEncode, RequestIsCompactInDeclaredOrderWithOneLineFeed) {
  // A default nlohmann object sorts its keys and would put args before id, so this text needs the
  // outer fields to be written in their own order.
  ipc::Request request{1, "hello", json{{"protocol", 1}}};
  EXPECT_EQ(ipc::encode_line(request), "{\"id\":1,\"op\":\"hello\",\"args\":{\"protocol\":1}}\n");
}

TEST(FrameEncode, ResponseLeavesOutAbsentResultAndDetails) {
  auto failure = ipc::Response::failure(7, ipc::ErrorBody::make("locked", "需要"));
  EXPECT_EQ(ipc::encode_line(failure),
            "{\"id\":7,\"ok\":false,\"error\":{\"code\":\"locked\",\"message\":\"需要\"}}\n");
  // Inside the result the keys are sorted, so b is given first but written second. A null member
  // of the result is kept, while the absent error of the response is dropped from the line.
  auto success = ipc::Response::success(8, json{{"b", 1}, {"a", nullptr}});
  EXPECT_EQ(ipc::encode_line(success), "{\"id\":8,\"ok\":true,\"result\":{\"a\":null,\"b\":1}}\n");
  ipc::ErrorBody with_details = ipc::ErrorBody::make("network", "x");
  with_details.details = json{{"transport", "t"}};
  EXPECT_EQ(
      ipc::encode_line(ipc::Response::failure(9, with_details)),
      "{\"id\":9,\"ok\":false,\"error\":{\"code\":\"network\",\"message\":\"x\",\"details\":{\"transport\":\"t\"}}}\n");
}

TEST(FrameEncode, AResponseLineIsSizedOnceSoNoCopyOfASecretIsLeftBehind) {
  // The three bytes before the last form one valid UTF-8 sequence, while 0xFF can never occur in
  // UTF-8. The text is also too long for a string's internal buffer, so growing the line in steps
  // would leave copies on the heap.
  const std::string recovery_key = "QV" + std::string(300, 'K') + "\xE5\xAF\x86\xFF";  // ends in a bad byte
  auto success = ipc::Response::success(3, json{{"recoveryKey", recovery_key}, {"saveError", nullptr}});
  const std::string line = ipc::encode_line(success);
  // The expected text goes through dump_json as well, so the test does not depend on how that
  // function writes the bad byte.
  EXPECT_EQ(line, "{\"id\":3,\"ok\":true,\"result\":" + quorvel_core::dump_json(*success.result) + "}\n");
  // One allocation of exactly the line's length: the buffer never grew and moved.
  EXPECT_EQ(line.capacity(), line.size());
}

struct RequestLineCase {
  // Becomes part of the test's name, so it must be unique in the table and use only letters,
  // digits and underscores.
  const char* name;
  std::string line;
  bool readable;
};

class RequestLines : public testing::TestWithParam<RequestLineCase> {};

TEST_P(RequestLines, DecodeOrRefuse) {
  const auto& c = GetParam();
  auto decoded = ipc::decode_request_line(c.line);
  EXPECT_EQ(decoded.has_value(), c.readable) << c.line.substr(0, 80);
  // The check above does not stop the test when it fails, so the error is read only if there is
  // one.
  if (!c.readable && !decoded) {
    EXPECT_EQ(decoded.error(), ipc::texts::line_malformed);
  }
}

const std::string plain = R"({"id":3,"op":"status","args":{}})";

// Presence and type are separate rules: args may be null or a number, but leaving it out refuses
// the line. The id must fit an unsigned 64-bit integer, and 18446744073709551616 is 2^64, one too
// many. In "\n\r" the last byte is not part of a line end and passes as JSON white space. Depth
// counts the outer object as level 1, so 127 arrays inside it reach 128 and pass, while 128 arrays
// reach 129 and fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestLines,
    testing::Values(RequestLineCase{"lf", plain + "\n", true}, RequestLineCase{"crlf", plain + "\r\n", true},
                    RequestLineCase{"no_end", plain, true},
                    RequestLineCase{"lf_cr_kept_as_white_space", plain + "\n\r", true},
                    RequestLineCase{"array_form", R"([3,"status",{}])", true},
                    RequestLineCase{"args_null_is_present", R"({"id":3,"op":"status","args":null})", true},
                    RequestLineCase{"unknown_key_ignored", R"({"id":3,"op":"x","args":1,"zz":[1]})", true},
                    RequestLineCase{"empty", "", false}, RequestLineCase{"only_line_end", "\n", false},
                    RequestLineCase{"white_space", "   \t\n", false},
                    RequestLineCase{"no_args", R"({"id":7,"op":"status"})", false},
                    RequestLineCase{"negative_id", R"({"id":-3,"op":"status","args":{}})", false},
                    RequestLineCase{"fractional_id", R"({"id":1.5,"op":"status","args":{}})", false},
                    RequestLineCase{"id_over_u64", R"({"id":18446744073709551616,"op":"s","args":{}})", false},
                    RequestLineCase{"op_not_text", R"({"id":1,"op":2,"args":{}})", false},
                    RequestLineCase{"duplicate_key", R"({"id":1,"id":1,"op":"s","args":{}})", false},
                    RequestLineCase{"trailing_content", plain + " x", false},
                    RequestLineCase{"two_values", plain + plain, false},
                    RequestLineCase{"invalid_utf8", "{\"id\":1,\"op\":\"\xff\",\"args\":{}}", false},
                    RequestLineCase{"not_object", "\"text\"", false},
                    RequestLineCase{"byte_order_mark", "\xEF\xBB\xBF" + plain, false},
                    RequestLineCase{"array_too_long", R"([3,"status",{},1])", false},
                    RequestLineCase{"depth_128", R"({"id":1,"op":"s","args":)" + nested_arrays(127) + "}", true},
                    RequestLineCase{"depth_129", R"({"id":1,"op":"s","args":)" + nested_arrays(128) + "}", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameDecode, SizeLimitCountsBytesBeforeTheLineEnd) {
  // With "\r\n" added, this line is two bytes longer than the limit and must still pass, since the
  // line end is not counted.
  const std::string at_limit = request_of_size(ipc::max_line_bytes);
  EXPECT_TRUE(ipc::decode_request_line(at_limit + "\r\n").has_value());
  // The padded line is valid JSON, so its size is the one reason to refuse it, and the error must
  // say so rather than report a malformed line.
  const auto over = ipc::decode_request_line(request_of_size(ipc::max_line_bytes + 1) + "\n");
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), ipc::texts::line_too_long);
}

TEST(FrameDecode, ResponseFieldsAndArrayForm) {
  // The unknown key inside the error is skipped, and the comparison below also shows that it does
  // not end up in the details.
  auto response = ipc::decode_response_line(R"({"id":3,"ok":false,"error":{"code":"x","message":"y","extra":1}})");
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->id, 3u);
  EXPECT_FALSE(response->ok);
  ASSERT_TRUE(response->error.has_value());
  EXPECT_EQ(*response->error, ipc::ErrorBody::make("x", "y"));

  // The array form goes by position: id, ok, result. The error at the end may be left out.
  auto array = ipc::decode_response_line(R"([4,true,{"a":1}])");
  ASSERT_TRUE(array.has_value());
  EXPECT_EQ(array->result, json({{"a", 1}}));

  // Refused in turn: a repeated key, a missing id, an ok that is text, and an error without its
  // message. A broken error object is caught here, whereas an absent one is left to into_result.
  EXPECT_FALSE(ipc::decode_response_line(R"({"id":3,"ok":true,"ok":true,"result":{}})").has_value());
  EXPECT_FALSE(ipc::decode_response_line(R"({"ok":true,"result":{}})").has_value());
  EXPECT_FALSE(ipc::decode_response_line(R"({"id":3,"ok":"true"})").has_value());
  EXPECT_FALSE(ipc::decode_response_line(R"({"id":3,"ok":false,"error":{"code":"x"}})").has_value());
}

struct IntoResultCase {
  const char* name;
  const char* line;
  bool succeeds;
  const char* code;  // when it fails
};

class IntoResult : public testing::TestWithParam<IntoResultCase> {};

TEST_P(IntoResult, ResultOrError) {
  const auto& c = GetParam();
  auto response = ipc::decode_response_line(c.line);
  // Each line in the table must decode, so that a failure below can come only from into_result.
  ASSERT_TRUE(response.has_value());
  auto result = response->into_result();
  ASSERT_EQ(result.has_value(), c.succeeds);
  if (!c.succeeds) {
    EXPECT_EQ(result.error().code, c.code);
  }
}

// The ok flag decides which half is looked at. When it is true, a missing or null result gives
// "protocol" and any error beside a good result is ignored. When it is false, the error passes on
// with its own code, and without one the outcome is "protocol" even if a result is there.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntoResult,
    testing::Values(IntoResultCase{"ok_without_result", R"({"id":3,"ok":true})", false, "protocol"},
                    IntoResultCase{"ok_with_null_result", R"({"id":3,"ok":true,"result":null})", false, "protocol"},
                    IntoResultCase{"ok_with_empty_object", R"({"id":3,"ok":true,"result":{}})", true, ""},
                    IntoResultCase{"ok_ignores_error",
                                   R"({"id":3,"ok":true,"result":{},"error":{"code":"x","message":"y"}})", true, ""},
                    IntoResultCase{"failure_without_error", R"({"id":3,"ok":false,"result":{}})", false, "protocol"},
                    IntoResultCase{"failure_passes_error_on",
                                   R"({"id":3,"ok":false,"error":{"code":"x","message":"y"}})", false, "x"}),
    [](const auto& info) { return std::string(info.param.name); });

// The typed into_result hands the result to the type's own read function; an empty optional from
// it becomes ErrorBody::protocol().
TEST(IntoResultTyped, UnreadableResultIsTheCommunicationFailure) {
  struct Protocol {
    std::uint32_t protocol;
    static std::optional<Protocol> read(const json& v) {
      // The key is looked for before it is indexed, because operator[] on a const json must not be
      // used with a missing key.
      if (!v.is_object() || !v.contains("protocol") || !v["protocol"].is_number_unsigned()) return std::nullopt;
      return Protocol{v["protocol"].get<std::uint32_t>()};
    }
  };
  auto good = ipc::decode_response_line(R"({"id":1,"ok":true,"result":{"protocol":1}})");
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(good->into_result<Protocol>()->protocol, 1u);
  auto bad = ipc::decode_response_line(R"({"id":1,"ok":true,"result":{"protocol":"1"}})");
  ASSERT_TRUE(bad.has_value());
  EXPECT_EQ(bad->into_result<Protocol>().error(), ipc::ErrorBody::protocol());
  EXPECT_EQ(ipc::ErrorBody::protocol().message, ipc::texts::communication_failed);
}

}  // namespace
