/*
 * Checks the translation of Qt keys and modifiers into Mac key codes and the Carbon mask, and the
 * two lookups that turn a terminal's path into an identifier and an identifier into a name to
 * show. The terminal tests build their bundles and desktop entries in temporary folders and point
 * the lookups there. Where no answer exists the key code and the identity are nullopt, while the
 * display name falls back to the identifier it was given.
 */
#include "quorvel_app/settings_views/hotkey_keys.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "quorvel_app/settings_views/terminal_identity.hpp"

namespace quorvel_app::settings_views {
namespace {

TEST(HotkeyKeys, QtKeysBecomeMacKeyCodes) {
  struct Case {
    int qtKey;
    std::optional<std::int64_t> code;
  };
  // Key_A has the code 0, so a missing code has to be nullopt and not zero. Key_Exclam expects 18,
  // the code of the 1 key: Qt names the shifted character, the Mac code names the physical key.
  for (const Case& c : {Case{Qt::Key_Space, 49}, Case{Qt::Key_Y, 16}, Case{Qt::Key_A, 0}, Case{Qt::Key_Exclam, 18},
                        Case{Qt::Key_F1, 122}, Case{Qt::Key_Return, 36}, Case{Qt::Key_Escape, 53},
                        Case{Qt::Key_VolumeUp, std::nullopt}})
    EXPECT_EQ(macKeyCodeForQtKey(c.qtKey), c.code) << c.qtKey;
}

TEST(HotkeyKeys, ModifiersBecomeTheCarbonMask) {
  EXPECT_EQ(carbonMaskFor(Qt::AltModifier), 0x800);
  EXPECT_EQ(carbonMaskFor(Qt::MetaModifier | Qt::ShiftModifier), 0x300);
  // The Carbon bits add up: Control 0x1000, Option 0x800 and Command 0x100 make 0x1900. Above,
  // Command 0x100 and Shift 0x200 make 0x300.
  EXPECT_EQ(carbonMaskFor(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier), 0x1900);
  EXPECT_EQ(carbonMaskFor(Qt::NoModifier), 0);
}

// Only a bundle names a terminal the engine can open: a desktop entry would be stored and never work.
TEST(TerminalIdentity, BundlesOnly) {
  QTemporaryDir dir;
  const QString entry = dir.path() + "/org.gnome.Terminal.desktop";
  // The unnamed QFile creates an empty file and closes it at the end of the statement, so the
  // entry exists and is refused for what it is, not for being absent.
  QFile(entry).open(QIODevice::WriteOnly);
  EXPECT_EQ(terminalIdentity(entry.toStdString()), std::nullopt);
  QDir(dir.path()).mkpath("iTerm.app/Contents");
  QFile plist(dir.path() + "/iTerm.app/Contents/Info.plist");
  ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
  plist.write("<plist><dict><key>CFBundleIdentifier</key>\n  <string>com.googlecode.iterm2</string></dict></plist>");
  // Closing writes out the buffered text; before that the lookup could read an empty plist.
  plist.close();
  EXPECT_EQ(terminalIdentity((dir.path() + "/iTerm.app").toStdString()), "com.googlecode.iterm2");
  QDir(dir.path()).mkpath("Plain.app");
  EXPECT_EQ(terminalIdentity((dir.path() + "/Plain.app").toStdString()), std::nullopt);
  EXPECT_EQ(terminalIdentity((dir.path() + "/missing").toStdString()), std::nullopt);
}

// "其他…" shows the chosen terminal by its name, not by the identifier stored for it.
TEST(TerminalIdentity, TheOtherChoiceShowsTheApplicationsName) {
  QTemporaryDir home;
  // qgetenv gives an empty value both for an unset and for an empty variable, so at the end an
  // empty one is unset again.
  const QByteArray previous = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  QDir(home.path()).mkpath("applications");
  QFile entry(home.path() + "/applications/org.example.Term.desktop");
  ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
  // The action group has a Name of its own after the entry's; the test expects the one from the
  // [Desktop Entry] group.
  entry.write("[Desktop Entry]\nType=Application\nName=示例终端\n[Desktop Action new]\nName=新窗口\n");
  entry.close();
  EXPECT_EQ(terminalDisplayName("org.example.Term"), "示例终端");
  EXPECT_EQ(terminalDisplayName("com.example.missing"), "com.example.missing");
  if (previous.isEmpty())
    qunsetenv("XDG_DATA_HOME");
  else
    qputenv("XDG_DATA_HOME", previous);
}

}  // namespace
}  // namespace quorvel_app::settings_views
