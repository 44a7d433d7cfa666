#include "quorvel_app/review_views/qt_window_desktop.hpp"
#include "quorvel_app/kit/metrics.hpp"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include "desktop_open.hpp"
#include "quorvel_app/review/data_transfer.hpp"
#include "quorvel_app/review/review_texts.hpp"

namespace quorvel_app::review_views {
namespace {

// The kit's one conversion of a UTF-8 text.
using kit::qs;

std::optional<std::string> chosen(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

}  // namespace

QtWindowDesktop::QtWindowDesktop(ApplicationChooser chooseApplication)
    : chooseApplication_(std::move(chooseApplication)) {}

std::optional<std::string> QtWindowDesktop::chooseImportFile() {
  // JSON exports and database copies, one file; folders are not offered.
  return chosen(QFileDialog::getOpenFileName(QApplication::activeWindow(), qs(review::texts::importPanelMessage),
                                             QDir::homePath(), QStringLiteral("Quorvel (*.json *.db)")));
}

std::optional<std::string> QtWindowDesktop::chooseFolder(const std::string& message) {
  return chosen(QFileDialog::getExistingDirectory(QApplication::activeWindow(), qs(message), QDir::homePath()));
}

void QtWindowDesktop::chooseApplication(std::function<void(const std::string& path)> chosen) {
  if (chooseApplication_) chooseApplication_(std::move(chosen));
}

void QtWindowDesktop::revealFolder(const std::string& path) {
  // The file manager's own "show this item" call selects the folder; without one, open its parent.
  const QString url = QUrl::fromLocalFile(qs(path)).toString();
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{url} << QString();
  // Asked without waiting: a file manager that is slow to answer must not hold the windows up.
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000));
  const QUrl parent = QUrl::fromLocalFile(qs(review::parentFolder(path)));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [parent](QDBusPendingCallWatcher* done) {
    if (done->isError()) QDesktopServices::openUrl(parent);
    done->deleteLater();
  });
}

void QtWindowDesktop::openFolder(const std::string& path, std::function<void(bool opened)> done) {
  openWithDesktop(qs(path), std::move(done));
}

bool QtWindowDesktop::openUrl(const std::string& url) {
  return QDesktopServices::openUrl(QUrl(qs(url), QUrl::StrictMode));
}

void QtWindowDesktop::copyText(const std::string& text) {
  if (auto* clipboard = QApplication::clipboard()) clipboard->setText(qs(text));
}

}  // namespace quorvel_app::review_views
