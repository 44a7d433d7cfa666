#include "quorvel_app/manager_views/dialog_file_picker.hpp"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

#include "quorvel_app/manager_views/manager_view_texts.hpp"

namespace quorvel_app::manager_views {

namespace {

bool wantsApplications(const manager::FilePickerOptions& options) {
  for (const auto& type : options.types)
    if (type == manager::applicationContentType) return true;
  return false;
}

}  // namespace

QString startFolder(const manager::FilePickerOptions& options,
                    const std::vector<std::filesystem::path>& applicationFolders) {
  if (wantsApplications(options)) {
    std::error_code error;
    for (const auto& folder : applicationFolders)
      if (std::filesystem::is_directory(folder, error)) return QString::fromStdString(folder.string());
  }
  if (options.directory && QFileInfo(QString::fromStdString(*options.directory)).isDir())
    return QString::fromStdString(*options.directory);
  return QDir::homePath();
}

void DialogFilePicker::pick(const manager::FilePickerOptions& options,
                            std::function<void(const std::string& path)> completion) {
  QWidget* parent = QApplication::activeWindow();
  // A window that already shows a dialog gets no second one on top: the picker then stands on its own.
  if (parent && QApplication::activeModalWidget()) parent = nullptr;
  auto* dialog = new QFileDialog(parent, QString(), startFolder(options, applicationFolders_));
  dialog->setObjectName(QString::fromUtf8(ids::filePicker));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  const bool applications = wantsApplications(options);
  // Application bundles are folders on this desktop: they are chosen whole, as one item.
  if (applications || (options.directories && !options.files)) {
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, !applications);
  } else if (options.directories) {
    dialog->setFileMode(QFileDialog::AnyFile);  // a file or a folder; checked to exist below
  } else {
    dialog->setFileMode(QFileDialog::ExistingFile);
  }
  if (applications) {
    dialog->setNameFilter(QString::fromUtf8(texts::applicationsFilter));
    QList<QUrl> places;
    for (const auto& folder : applicationFolders_)
      places.push_back(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
    if (!places.isEmpty()) dialog->setSidebarUrls(places);
  }
  dialog->setWindowModality(parent ? Qt::WindowModal : Qt::NonModal);
  const bool allowFolders = options.directories || applications;
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                   [completion = std::move(completion), applications, allowFolders](const QString& chosen) {
                     if (chosen.isEmpty()) return;
                     QFileInfo info(chosen);
                     if (!info.exists()) return;
                     if (applications && !(info.isDir() && chosen.endsWith(QStringLiteral(".app")))) return;
                     if (info.isDir() && !allowFolders) return;
                     completion(QDir::cleanPath(chosen).toStdString());
                   });
  dialog->open();
}

}  // namespace quorvel_app::manager_views
