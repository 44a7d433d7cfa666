/*
 * Checks how file paths from outside are read, from a pasteboard kept in a temporary file and from
 * the URLs of a drag. Both accept only local files and keep their order.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include "quorvel_app/launcher_views/drop_target.hpp"
#include "quorvel_app/launcher_views/qt_ports.hpp"

namespace quorvel_app::launcher_views {
namespace {

TEST(NamedPasteboard, OnlyPlainNamesStayInTheTemporaryFolder) {
  EXPECT_EQ(NamedFilePasteboard::pathFor("e2e-1.test"), QDir::temp().filePath("quorvel-pasteboard-e2e-1.test"));
  // Separators, a leading dot, spaces, control and non-ASCII characters are all refused, so a name
  // cannot lead out of the folder.
  for (const char* bad : {"", "../x", "a/b", ".hidden", "名字", "a b", "x\n"}) {
    EXPECT_EQ(NamedFilePasteboard::pathFor(QString::fromUtf8(bad)), std::nullopt) << bad;
  }
}

TEST(NamedPasteboard, FileUrlsAreFilesAnythingElseIsText) {
  // The process id keeps parallel test runs off each other's file.
  const QString path =
      *NamedFilePasteboard::pathFor(QString("launcher-test-%1").arg(QCoreApplication::applicationPid()));
  NamedFilePasteboard board(path);
  EXPECT_EQ(board.text(), std::nullopt);
  // Percent escapes are decoded and the final newline adds no empty path.
  board.setText("file:///tmp/a%20b.txt\nfile:///etc/hosts\n");
  EXPECT_EQ(board.filePaths(), (std::vector<std::string>{"/tmp/a b.txt", "/etc/hosts"}));
  // One line that is no file URL makes the whole content text.
  board.setText("file:///tmp/a\nhello");
  EXPECT_TRUE(board.filePaths().empty());
  EXPECT_EQ(board.text(), "file:///tmp/a\nhello");
  QFile::remove(path);
}

TEST(DroppedPaths, LocalFilesOnlyInOrder) {
  QMimeData mime;
  mime.setUrls({QUrl("https://example.com/x"), QUrl::fromLocalFile("/tmp/b"), QUrl::fromLocalFile("/tmp/a")});
  EXPECT_EQ(droppedFilePaths(&mime), (std::vector<std::string>{"/tmp/b", "/tmp/a"}));
  QMimeData text;
  text.setText("/tmp/a");
  EXPECT_TRUE(droppedFilePaths(&text).empty());
  EXPECT_TRUE(droppedFilePaths(nullptr).empty());
  EXPECT_EQ(dropOverlayText(3), "松开鼠标，添加 3 个项目");
}

}  // namespace
}  // namespace quorvel_app::launcher_views
