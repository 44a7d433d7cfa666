// The portal's "color-scheme" values as a light or dark preference, whether ReadOne answered them or Read, which
// wraps them in one more variant.
#include <gtest/gtest.h>

#include <QDBusVariant>

#include "quorvel_app/platform/portal_appearance.hpp"

namespace quorvel_app::platform {
namespace {

TEST(PortalAppearance, ColorSchemeValues) {
  struct Case {
    QVariant value;
    std::optional<bool> dark;
  };
  const std::vector<Case> cases{
      {QVariant(0u), std::nullopt},
      {QVariant(1u), true},
      {QVariant(2u), false},
      {QVariant(7u), std::nullopt},
      {QVariant::fromValue(QDBusVariant(1u)), true},
      {QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(2u)))), false},
      {QVariant(QStringLiteral("dark")), std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(prefersDarkFromColorScheme(cases[i].value), cases[i].dark);
  }
}

}  // namespace
}  // namespace quorvel_app::platform
