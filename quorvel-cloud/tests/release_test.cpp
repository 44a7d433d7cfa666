/*
 * Pins how a version text becomes one sortable number and which error a bad text gives. The number
 * is major × 100000000 + minor × 1000000 + patch × 10000, plus 9000 for a release or 1000, 2000 or
 * 3000 for alpha, beta or rc with the ordinal added.
 */
#include <gtest/gtest.h>

#include "quorvel_cloud/release.hpp"

namespace quorvel_cloud::release {
namespace {

std::uint32_t sequence(std::string_view text) {
  const auto policy = release_policy(text);
  EXPECT_TRUE(policy.has_value()) << text << ": " << (policy ? "" : policy.error());
  // Gives 0 once the failure is recorded, so a refused version does not read a missing value.
  return policy ? policy->sequence : 0;
}

TEST(ReleasePolicy, ComputesTheSequence) {
  EXPECT_EQ(sequence("1.2.3"), 100000000u + 2000000u + 30000u + 9000u);
  EXPECT_EQ(sequence("1.2.3-beta.4"), 100000000u + 2000000u + 30000u + 2000u + 4u);
  EXPECT_EQ(sequence("1.2.3-alpha.0"), 102031000u);
  EXPECT_EQ(sequence("1.2.3-rc.999"), 102033999u);
  // The largest version accepted; it still fits in 32 bits.
  EXPECT_EQ(sequence("20.99.99"), 2099999000u);
  EXPECT_EQ(sequence("1.2.3-"), sequence("1.2.3"));
  EXPECT_EQ(sequence("01.2.3"), sequence("1.2.3"));
  EXPECT_EQ(release_policy("0.4.0")->version, "0.4.0");
}

TEST(ReleasePolicy, OrdersPrereleasesBelowTheirRelease) {
  EXPECT_LT(sequence("1.2.3-rc.999"), sequence("1.2.3"));
  // 102039000 against 102041000: the patch step of 10000 outweighs any channel.
  EXPECT_LT(sequence("1.2.3"), sequence("1.2.4-alpha.0"));
  EXPECT_LT(sequence("1.2.3-alpha.999"), sequence("1.2.3-beta.0"));
  EXPECT_LT(sequence("1.2.3-beta.999"), sequence("1.2.3-rc.0"));
  EXPECT_LT(sequence("0.5.0-beta.1"), sequence("0.5.0"));
  EXPECT_LT(sequence("0.4.9"), sequence("0.5.0-beta.1"));
}

TEST(ReleasePolicy, ReportsTheFirstFault) {
  // Some texts break two rules and fix the order: 1.2.100-beta reports the range before the
  // missing ordinal, and 1.2.3-gamma.x the bad ordinal before the unknown channel.
  const std::pair<const char*, const char*> cases[] = {
      {"1.2", "版本缺少 patch"},
      {"1", "版本缺少 minor"},
      {"", "版本 major 无效："},
      {"v1.2.3", "版本 major 无效：v1"},
      {"1..3", "版本 minor 无效："},
      {"1.2.3+5", "版本 patch 无效：3+5"},
      {"4294967296.0.0", "版本 major 超出范围：4294967296"},
      {"1.2.3.4", "不支持的 Quorvel 版本格式：1.2.3.4"},
      {"21.0.0", "版本超出 release sequence 范围：21.0.0"},
      {"1.100.0", "版本超出 release sequence 范围：1.100.0"},
      {"1.2.100-beta", "版本超出 release sequence 范围：1.2.100-beta"},
      {"1.2.3-beta", "版本缺少 prerelease ordinal"},
      {"1.2.3-beta.1000", "不支持的 Quorvel 预发布版本格式：1.2.3-beta.1000"},
      {"1.2.3-beta.1.2", "不支持的 Quorvel 预发布版本格式：1.2.3-beta.1.2"},
      {"1.2.3-Beta.1", "不支持的 Quorvel 发布通道：Beta"},
      {"1.2.3-gamma.x", "版本 prerelease ordinal 无效：x"},
      {"1.2.3-beta.99999999999", "版本 prerelease ordinal 超出范围：99999999999"},
  };
  for (const auto& [text, message] : cases) {
    const auto policy = release_policy(text);
    ASSERT_FALSE(policy.has_value()) << text;
    EXPECT_EQ(policy.error(), message) << text;
  }
}

}  // namespace
}  // namespace quorvel_cloud::release
