/*
 * Checks the two translations from Qt keys, each against a table: fieldCommandFor() for the keys
 * that act on the search field, and keyEquivalentFor() for shortcuts with Ctrl.
 */
#include "quorvel_app/launcher_views/key_mapping.hpp"

#include <gtest/gtest.h>

namespace quorvel_app::launcher_views {
namespace {

using launcher::FieldCommand;

TEST(KeyMapping, FieldCommands) {
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    std::optional<FieldCommand> expected;
  };
  // The keypad modifier makes no difference here, so Enter on the keypad acts as Return. Shift
  // does: with Right it gives no command, and with Tab it gives the same command as Backtab, since
  // the key may be reported either way. Ctrl+Up and plain letters give none.
  const std::vector<Case> cases{
      {Qt::Key_Up, Qt::NoModifier, FieldCommand::moveUp},
      {Qt::Key_Down, Qt::KeypadModifier, FieldCommand::moveDown},
      {Qt::Key_Right, Qt::NoModifier, FieldCommand::moveRight},
      {Qt::Key_Right, Qt::ShiftModifier, std::nullopt},
      {Qt::Key_Return, Qt::NoModifier, FieldCommand::insertNewline},
      {Qt::Key_Enter, Qt::KeypadModifier, FieldCommand::insertNewline},
      {Qt::Key_Tab, Qt::NoModifier, FieldCommand::insertTab},
      {Qt::Key_Backtab, Qt::ShiftModifier, FieldCommand::insertBacktab},
      {Qt::Key_Tab, Qt::ShiftModifier, FieldCommand::insertBacktab},
      {Qt::Key_Escape, Qt::NoModifier, FieldCommand::cancelOperation},
      {Qt::Key_Up, Qt::ControlModifier, std::nullopt},
      {Qt::Key_A, Qt::NoModifier, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(fieldCommandFor(c.key, c.mods), c.expected) << c.key;
}

TEST(KeyMapping, CtrlAloneIsTheCommandKey) {
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    bool present;
    std::string key_;
    bool exactly;
  };
  // A shortcut exists only with Ctrl, and exactlyCommand is true only if no other modifier is
  // held; here the keypad modifier counts too, so Ctrl+1 from the keypad is present but not exact.
  // F1 has no text, yet with Ctrl it still gives a value, with an empty key.
  const std::vector<Case> cases{
      {Qt::Key_W, Qt::ControlModifier, true, "w", true},
      {Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, true, "w", false},
      {Qt::Key_Comma, Qt::ControlModifier, true, ",", true},
      {Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier, true, "1", false},
      {Qt::Key_Return, Qt::ControlModifier, true, "\r", true},
      {Qt::Key_K, Qt::AltModifier, false, "", false},
      {Qt::Key_K, Qt::MetaModifier, false, "", false},
      {Qt::Key_F1, Qt::ControlModifier, true, "", true},
  };
  for (const auto& c : cases) {
    const auto k = keyEquivalentFor(c.key, c.mods);
    // A wrong presence ends the test here, before the value is read. Rows that expect no shortcut
    // then skip the last two checks, so their key_ and exactly are not compared.
    ASSERT_EQ(k.has_value(), c.present) << c.key;
    if (!k) continue;
    EXPECT_EQ(k->key, c.key_);
    EXPECT_EQ(k->exactlyCommand, c.exactly);
  }
}

}  // namespace
}  // namespace quorvel_app::launcher_views
