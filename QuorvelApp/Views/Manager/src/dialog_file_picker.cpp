#include "quorvel_app/manager_views/dialog_file_picker.hpp"
#include "quorvel_app/kit/metrics.hpp"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

#include <set>

#include "quorvel_app/manager_views/manager_view_texts.hpp"

namespace quorvel_app::manager_views {

namespace {

bool wantsApplications(const manager::FilePickerOptions& options) {
  for (const auto& type : options.types)
    if (type == manager::applicationContentType) return true;
  return false;
}

// Application bundles are folders on this desktop.
bool isBundle(const QFileInfo& item) { return item.isDir() && item.fileName().endsWith(QStringLiteral(".app")); }

const char* titleFor(const manager::FilePickerOptions& options) {
  if (wantsApplications(options)) return texts::pickApplicationTitle;
  if (options.directories && options.files) return texts::pickFileOrFolderTitle;
  return options.directories ? texts::pickFolderTitle : texts::pickFileTitle;
}

// The open dialog with the picker's own accept: it decides what "选择" does instead of the dialog's file mode.
class PickerDialog : public QFileDialog {
 public:
  PickerDialog(QWidget* parent, const manager::FilePickerOptions& options, const QString& start,
               std::function<void(const std::string&)> completion)
      : QFileDialog(parent, kit::qs(titleFor(options)), start), options_(options), completion_(std::move(completion)) {
    setOption(QFileDialog::DontUseNativeDialog);
    // Any mode but "any file" refuses some of what the options allow before accept() sees it.
    setFileMode(QFileDialog::AnyFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    // The fields keep the labels of Qt's own dialogs (its Chinese catalogue), which the other pickers show too.
    setLabelText(QFileDialog::Reject, kit::qs(texts::cancel));
    useOwnAcceptButton();
    setNameFilter(kit::qs(wantsApplications(options) ? texts::applicationsFilter : texts::allFilesFilter));
    // Opening a bundle that is chosen as one item (a double click, Return in the list) chooses it.
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) {
      const QFileInfo entered(folder);
      if (!isBundle(entered) || pickVerdict(options_, entered) != PickVerdict::choose) return;
      setDirectory(entered.absolutePath());
      choose(entered);
    });
  }

  void accept() override {
    const QStringList selected = selectedFiles();
    if (selected.isEmpty()) return;
    const QFileInfo item(selected.front());
    switch (pickVerdict(options_, item)) {
      case PickVerdict::choose: choose(item); return;
      case PickVerdict::enter:
        setDirectory(item.absoluteFilePath());
        selectFile({});
        return;
      case PickVerdict::missing:
        tell(kit::qs(texts::pickerMissingPrefix) + item.fileName() + kit::qs(texts::pickerMissingSuffix));
        return;
      case PickVerdict::notApplication:
        tell(kit::qs(texts::pickerNotApplicationPrefix) + item.fileName() + kit::qs(texts::pickerNotApplicationSuffix));
        return;
      case PickVerdict::notFolder: tell(kit::qs(texts::pickerNotFolder)); return;
    }
  }

 protected:
  void showEvent(QShowEvent* event) override {
    useOwnAcceptButton();  // the dialog sets up its buttons again as it shows
    QFileDialog::showEvent(event);
  }

 private:
  // The dialog renames its accept button "Open" whenever a folder is selected, meaning "show its content"; here
  // it chooses the folder. Its own button goes (the dialog then leaves the row alone) and "选择" takes its place,
  // ending in accept() as the other did.
  void useOwnAcceptButton() {
    auto* buttons = findChild<QDialogButtonBox*>();
    if (!buttons) return;
    if (auto* open = buttons->button(QDialogButtonBox::Open)) {
      buttons->removeButton(open);
      delete open;
    }
    if (!choose_) {
      choose_ = buttons->addButton(kit::qs(texts::pickerAccept), QDialogButtonBox::AcceptRole);
      choose_->setObjectName(kit::qs(ids::filePickerChoose));
      choose_->setAccessibleName(kit::qs(ids::filePickerChoose));
    }
    choose_->setDefault(true);
  }

  void choose(const QFileInfo& item) {
    if (chosen_) return;
    chosen_ = true;
    auto completion = std::move(completion_);
    QDialog::accept();
    completion(QDir::cleanPath(item.absoluteFilePath()).toStdString());
  }
  // A message over the dialog, which stays open for another choice.
  void tell(const QString& message) {
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), message, QMessageBox::NoButton, this);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(kit::qs(ids::filePickerNotice));
    box->setAccessibleName(kit::qs(ids::filePickerNotice));
    box->addButton(kit::qs(texts::pickerNoticeOk), QMessageBox::AcceptRole);
    box->open();
  }

  manager::FilePickerOptions options_;
  std::function<void(const std::string&)> completion_;
  bool chosen_ = false;
  QPushButton* choose_ = nullptr;
};

}  // namespace

PickVerdict pickVerdict(const manager::FilePickerOptions& options, const QFileInfo& item) {
  if (!item.exists()) return PickVerdict::missing;
  if (wantsApplications(options)) {
    if (isBundle(item)) return PickVerdict::choose;
    return item.isDir() ? PickVerdict::enter : PickVerdict::notApplication;
  }
  if (!item.isDir()) return options.files ? PickVerdict::choose : PickVerdict::notFolder;
  // A bundle is one item, as a file is, unless packages are browsed like folders.
  if (isBundle(item) && !options.packagesAsDirectories && options.files) return PickVerdict::choose;
  return options.directories ? PickVerdict::choose : PickVerdict::enter;
}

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
  auto* dialog = new PickerDialog(parent, options, startFolder(options, applicationFolders_), std::move(completion));
  dialog->setObjectName(kit::qs(ids::filePicker));
  dialog->setAccessibleName(kit::qs(ids::filePicker));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  if (wantsApplications(options)) {
    // A folder that is not there would show as one more entry named after its last component, as would a second
    // name of the same folder.
    QList<QUrl> places;
    std::set<std::filesystem::path> listed;
    for (const auto& folder : applicationFolders_) {
      std::error_code error;
      const auto real = std::filesystem::canonical(folder, error);
      if (error || !std::filesystem::is_directory(real, error) || !listed.insert(real).second) continue;
      places.push_back(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
    }
    if (!places.isEmpty()) dialog->setSidebarUrls(places);
  }
  dialog->setWindowModality(parent ? Qt::WindowModal : Qt::NonModal);
  dialog->open();
}

}  // namespace quorvel_app::manager_views
