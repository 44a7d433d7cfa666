// The settings windows' desktop picks applications as the editors do: a Chinese type filter, application bundles
// chosen as one item, and desktop entries (which the engine cannot open as a terminal) never handed over.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include <fstream>
#include <optional>
#include <string>

#include "wiring.hpp"

namespace quorvel_app::app {
namespace {

QFileDialog* shownPicker() {
  QApplication::processEvents();
  for (auto* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == "filePicker" && widget->isVisible()) return static_cast<QFileDialog*>(widget);
  return nullptr;
}

TEST(WindowDesktop, ChoosesApplicationBundlesOnly) {
  QTemporaryDir folder;
  const std::string root = folder.path().toStdString();
  std::filesystem::create_directories(root + "/Term.app/Contents");
  std::ofstream(root + "/debian-xterm.desktop") << "[Desktop Entry]\nType=Application\nName=XTerm\n";

  const auto desktop = makeWindowDesktop();
  struct Case {
    const char* item;
    std::optional<std::string> chosen;
  };
  for (const Case& c : {Case{"debian-xterm.desktop", std::nullopt}, Case{"Term.app", root + "/Term.app"}}) {
    std::optional<std::string> chosen;
    desktop->chooseApplication([&](const std::string& path) { chosen = path; });
    QFileDialog* picker = shownPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->nameFilters(), QStringList{QStringLiteral("应用 (*.app)")});
    picker->setDirectory(folder.path());
    auto* name = picker->findChild<QLineEdit*>("fileNameEdit");  // the user types the item's name
    ASSERT_TRUE(name);
    name->setText(QString::fromUtf8(c.item));
    QMetaObject::invokeMethod(picker, "accept");  // as its "选择" button does
    QApplication::processEvents();
    EXPECT_EQ(chosen, c.chosen) << c.item;
    for (auto* widget : QApplication::topLevelWidgets())
      if (widget->isVisible()) widget->close();
    QApplication::processEvents();
  }
}

}  // namespace
}  // namespace quorvel_app::app
