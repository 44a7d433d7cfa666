/*
 * Fixes how API parameters are read from JSON and how export folders get their names. The reader
 * tests compare whole errors, so both code and message are pinned, and they keep a missing
 * parameter apart from a malformed one. The folder test works on a real temporary directory, and
 * its steps build on one another.
 */
#include <gtest/gtest.h>

#include "quorvel_mac_core/api_params.hpp"
#include "support/print_error.hpp"
#include "support/temp_dir.hpp"

namespace quorvel_mac_core::api {
namespace {

namespace fs = std::filesystem;

// The error expected from each refused parameter; only the message varies.
CoreError bad(const std::string& message) { return CoreError::make(ErrorCode::invalid_argument, message); }

TEST(ParamReaderTest, RequiredParametersReportMissingAndMalformed) {
  Json params = {{"id", 7}, {"s", "x"}, {"f", 1.5}, {"n", nullptr}, {"neg", -3}};
  EXPECT_EQ(param<std::int64_t>(params, "id").value(), 7);
  EXPECT_EQ(param<std::int64_t>(params, "neg").value(), -3);
  EXPECT_EQ(param<std::int64_t>(Json::object(), "id").error(), bad("缺少参数 id"));
  EXPECT_EQ(param<std::int64_t>(params, "s").error(), bad("参数 s 格式不正确"));
  // A fraction is refused, not cut to 1.
  EXPECT_EQ(param<std::int64_t>(params, "f").error(), bad("参数 f 格式不正确"));
  // For a required parameter null is malformed, not missing; the optional reader below takes it as
  // absent.
  EXPECT_EQ(param<std::int64_t>(params, "n").error(), bad("参数 n 格式不正确"));
  EXPECT_EQ(param<std::uint32_t>(params, "neg").error(), bad("参数 neg 格式不正确"));
  // 2^63 is one more than a signed 64-bit integer holds, and 2^32 in the next check one more than
  // an unsigned 32-bit one; neither may wrap.
  EXPECT_EQ(param<std::int64_t>(Json{{"id", 9223372036854775808ull}}, "id").error(), bad("参数 id 格式不正确"));
  EXPECT_EQ(param<std::uint32_t>(Json{{"limit", 4294967296ull}}, "limit").error(), bad("参数 limit 格式不正确"));
  EXPECT_EQ(param<std::string>(Json::array({1}), "s").error(), bad("缺少参数 s"));
}

TEST(ParamReaderTest, OptionalParametersTreatNullAsAbsent) {
  EXPECT_EQ(optional<std::string>(Json{{"filter", nullptr}}, "filter").value(), std::nullopt);
  EXPECT_EQ(optional<std::string>(Json::object(), "filter").value(), std::nullopt);
  EXPECT_EQ(optional<std::string>(Json::array(), "filter").value(), std::nullopt);
  EXPECT_EQ(optional<std::string>(Json{{"filter", "a"}}, "filter").value(), "a");
  EXPECT_EQ(optional<std::string>(Json{{"filter", 3}}, "filter").error(), bad("参数 filter 格式不正确"));
  EXPECT_EQ(optional<std::vector<std::string>>(Json{{"args", {"a", 1}}}, "args").error(), bad("参数 args 格式不正确"));
}

TEST(ParamReaderTest, CompositeForms) {
  EXPECT_EQ(selection(Json{{"items", {{1, 2}, {3, -4}}}}).value(), (Selection{{1, 2}, {3, -4}}));
  // One bad item refuses the whole list, and the message names only the parameter.
  for (Json items : {Json{{1, 2, 3}}, Json{{1}}, Json{{"1", 2}}, Json(1), Json{{1.5, 2}}}) {
    EXPECT_EQ(selection(Json{{"items", items}}).error(), bad("参数 items 格式不正确")) << items.dump();
  }
  EXPECT_EQ(selection(Json::object()).error(), bad("缺少参数 items"));
  EXPECT_TRUE((param<std::array<std::string, 4>>(Json{{"typed", {"a", "b", "c", "d"}}}, "typed")));
  // The length must match exactly; three texts don't fill an array of four.
  EXPECT_FALSE((param<std::array<std::string, 4>>(Json{{"typed", {"a", "b", "c"}}}, "typed")));
  EXPECT_EQ(param<logging::Level>(Json{{"level", "warn"}}, "level").value(), logging::Level::warn);
  EXPECT_EQ(param<logging::Level>(Json{{"level", "INFO"}}, "level").error(), bad("参数 level 格式不正确"));
  // The unknown member x is ignored, while a missing modifiers is refused below.
  EXPECT_EQ(
      param<settings::HotkeySpec>(Json{{"hotkey", {{"key_code", 49}, {"modifiers", 256}, {"x", 1}}}}, "hotkey").value(),
      (settings::HotkeySpec{49, 256}));
  EXPECT_EQ(param<settings::HotkeySpec>(Json{{"hotkey", {{"key_code", 49}}}}, "hotkey").error(),
            bad("参数 hotkey 格式不正确"));
}

TEST(UniqueDirTest, TakesTheFirstFreeNameAndGivesUpAfterNinetyNine) {
  testing::TempDir tmp;
  fs::create_directory(tmp / "x");
  fs::create_directory(tmp / "x-2");
  EXPECT_EQ(unique_dir(tmp.path(), "x").value(), tmp / "x-3");
  // Starts at 4 because the call above already created x-3; with x to x-99 all taken, the next
  // call has to give up.
  for (int i = 4; i <= 99; ++i) fs::create_directory(tmp / ("x-" + std::to_string(i)));
  EXPECT_EQ(unique_dir(tmp.path(), "x").error(), CoreError::make(ErrorCode::io, "导出目录名已被占用"));
  EXPECT_EQ(unique_dir(tmp / "missing", "x").error(), CoreError::from_io());
  // Tells milliseconds from seconds: a current time in seconds would be far below this bound.
  EXPECT_GT(now_ms(), 1600000000000);
}

}  // namespace
}  // namespace quorvel_mac_core::api
