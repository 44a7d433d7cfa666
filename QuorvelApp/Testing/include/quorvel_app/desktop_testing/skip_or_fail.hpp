#pragma once
// For a test that cannot have something the machine must bring (a service it starts, a locale): it skips, saying
// why, except under CI (CI=true), where it fails, so that a skip cannot hide a package missing from
// scripts/install-deps. A header, since only the tests link GoogleTest.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace quorvel_app::desktop_testing {

inline bool runsUnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace quorvel_app::desktop_testing

// Ends the test (or its SetUp) with `why`: a skip, or under CI a failure.
#define QUORVEL_SKIP_OR_FAIL_IN_CI(why)                                                     \
  do {                                                                                      \
    if (::quorvel_app::desktop_testing::runsUnderCi()) GTEST_FAIL() << why << " (CI=true)"; \
    GTEST_SKIP() << why;                                                                    \
  } while (false)
