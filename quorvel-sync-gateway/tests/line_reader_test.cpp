/*
 * Checks how a byte stream is cut into lines and how a single line becomes a request. MemorySource
 * feeds the reader in pieces of a chosen size, and read_all gathers what the reader returns until
 * End or Failed for comparison with the expected events. The later tests pass whole lines to
 * request_from_line, which yields a request or, for an unreadable line, the id to answer under.
 */
#include "quorvel_sync_gateway/line_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace gw = quorvel_sync_gateway;
using Kind = gw::ReadLine::Kind;

namespace {

// Hands out the bytes at most `read_size` bytes per read; optionally fails after them.
class MemorySource final : public gw::ByteSource {
 public:
  MemorySource(std::string bytes, std::size_t read_size, bool fail_at_end = false)
      : bytes_(std::move(bytes)), read_size_(read_size), fail_at_end_(fail_at_end) {}

  std::expected<std::size_t, int> read(std::span<char> buffer) override {
    // The failure comes only after all bytes have been handed out; without the flag, the same
    // position gives a read of 0 bytes, which means end of input.
    if (at_ == bytes_.size() && fail_at_end_) return std::unexpected(5);
    // With room for 7, read_size 2 and 5 bytes left this gives 2, then 2, then 1, then 0.
    const std::size_t n = std::min({buffer.size(), read_size_, bytes_.size() - at_});
    std::copy_n(bytes_.data() + at_, n, buffer.data());
    at_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t read_size_;
  bool fail_at_end_;
  std::size_t at_ = 0;
};

struct Event {
  Kind kind;
  std::string bytes;
  friend bool operator==(const Event&, const Event&) = default;
};

std::vector<Event> read_all(gw::ByteSource& source, std::size_t limit, std::size_t chunk) {
  gw::LineReader reader(source, limit, chunk);
  std::vector<Event> events;
  for (;;) {
    auto line = reader.next();
    // Copied into a string of its own, so the event does not depend on what the reader does with
    // its buffer at the next call.
    events.push_back({line.kind, std::string(line.bytes)});
    // OverLong does not stop the loop, because the reader is expected to go on with the following
    // line.
    if (line.kind == Kind::End || line.kind == Kind::Failed) return events;
  }
}

struct ReaderCase {
  // Becomes part of the test's name, so it has to be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::string input;
  std::vector<Event> expected;
};

class LineReading : public testing::TestWithParam<ReaderCase> {};

// A small limit stands in for the protocol's 32 MiB; every case runs with several chunk and read_size sizes, so a
// line end falling on any boundary is covered.
TEST_P(LineReading, SameLinesWhateverTheChunking) {
  const auto& c = GetParam();
  // Chunks of 1, 3 and 7 split lines across several reads of the buffer; 64 is larger than every
  // input here.
  for (std::size_t chunk : {1, 3, 7, 64}) {
    for (std::size_t read_size : {1, 2, 1000}) {
      MemorySource source(c.input, read_size);
      EXPECT_EQ(read_all(source, 10, chunk), c.expected) << "chunk " << chunk << " read_size " << read_size;
    }
  }
}

// The limit of 10 counts the line feed: "123456789\n" is exactly 10 bytes and passes,
// "1234567890\n" is 11 and does not. An over-long line gives one event without bytes, however long
// it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineReading,
    testing::Values(
        ReaderCase{"nothing", "", {{Kind::End, ""}}},
        ReaderCase{"two_lines", "ab\ncd\n", {{Kind::Line, "ab\n"}, {Kind::Line, "cd\n"}, {Kind::End, ""}}},
        ReaderCase{"empty_line", "\n\n", {{Kind::Line, "\n"}, {Kind::Line, "\n"}, {Kind::End, ""}}},
        ReaderCase{"last_line_without_feed", "ab\ncd", {{Kind::Line, "ab\n"}, {Kind::Line, "cd"}, {Kind::End, ""}}},
        ReaderCase{"exactly_the_limit", "123456789\n", {{Kind::Line, "123456789\n"}, {Kind::End, ""}}},
        ReaderCase{
            "one_over_the_limit", "1234567890\nok\n", {{Kind::OverLong, ""}, {Kind::Line, "ok\n"}, {Kind::End, ""}}},
        ReaderCase{"over_long_last_line", "12345678901234", {{Kind::OverLong, ""}, {Kind::End, ""}}},
        ReaderCase{"crlf_kept_for_the_decoder", "ab\r\n", {{Kind::Line, "ab\r\n"}, {Kind::End, ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The unfinished "cd" is dropped on a failure, whereas at a normal end of input it would count as
// a last line.
TEST(LineReading, ReadFailureEndsEvenInsideALine) {
  MemorySource source("ab\ncd", 100, /*fail_at_end=*/true);
  EXPECT_EQ(read_all(source, 10, 64), (std::vector<Event>{{Kind::Line, "ab\n"}, {Kind::Failed, ""}}));
}

struct IdCase {
  const char* name;
  std::string line;
  // 0 where the line names no usable id.
  std::uint64_t id;
};

class LineIds : public testing::TestWithParam<IdCase> {};

TEST_P(LineIds, UnreadableLinesAreAnsweredUnderTheIdTheyName) {
  auto request = gw::request_from_line(GetParam().line);
  ASSERT_FALSE(request.has_value());
  EXPECT_EQ(request.error(), GetParam().id);
}

// An id survives only if the line parses as an object and the id is a non-negative whole number.
// With duplicate keys neither 5 nor 6 is picked. In the nesting case 128 arrays inside the outer
// object make 129 levels, one too many, so even the plain id 8 is lost.
INSTANTIATE_TEST_SUITE_P(Cases, LineIds,
                         testing::Values(IdCase{"missing_args",
                                                R"({"id":7,"op":"status"})"
                                                "\n",
                                                7},
                                         IdCase{"op_not_text", R"({"id":9,"op":1,"args":{}})", 9},
                                         IdCase{"negative_id", R"({"id":-3,"op":"status","args":{}})", 0},
                                         IdCase{"fractional_id", R"({"id":2.5,"op":"status"})", 0},
                                         IdCase{"text_id", R"({"id":"4","op":"status"})", 0}, IdCase{"empty", "\n", 0},
                                         IdCase{"white_space", "  \t \r\n", 0}, IdCase{"not_json", "hello\n", 0},
                                         IdCase{"array", R"([5,"status"])", 0},
                                         IdCase{"duplicate_keys", R"({"id":5,"id":6,"op":"status","args":{}})", 0},
                                         IdCase{"nesting_over_128",
                                                R"({"id":8,"op":"status","args":)" + std::string(128, '[') +
                                                    std::string(128, ']') + "}",
                                                0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A null args is accepted, unlike a missing one, and so is a line ending in "\r\n".
TEST(LineIds, ReadableLineBecomesTheRequest) {
  auto request = gw::request_from_line(R"({"id":12,"op":"status","args":null})"
                                       "\r\n");
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->id, 12u);
  EXPECT_EQ(request->op, "status");
}

}  // namespace
