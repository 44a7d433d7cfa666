/*
 * Checks which blanks fill replaces with its arguments and which it leaves as plain text.
 */
#include "quorvel_core/fill.hpp"

#include <gtest/gtest.h>

namespace quorvel_core {
namespace {

TEST(Fill, SequentialAndPositionalBlanks) {
  EXPECT_EQ(fill("复制候选失败：{}；清理失败：{}", "a", "b"), "复制候选失败：a；清理失败：b");
  EXPECT_EQ(fill("别名「{0}」含空格，已改为「{1}」", std::string("x y"), "x-y"), "别名「x y」含空格，已改为「x-y」");
  EXPECT_EQ(fill("{1}{0}{1}", "a", "b"), "bab");
}

TEST(Fill, BlanksWithoutArgumentsStayAsText) {
  // {2} names a third argument and one is given, so it stays.
  EXPECT_EQ(fill("{} and {2}", "only"), "only and {2}");
  EXPECT_EQ(fill("{json}", "x"), "{json}");
}

}  // namespace
}  // namespace quorvel_core
