#pragma once
// The launcher's ports over Qt: the screens, the clipboard (and the named file-backed pasteboard of development
// mode) and the window-modal confirmation.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "quorvel_app/launcher/ports.hpp"

namespace quorvel_app::launcher_views {

class QtScreens : public launcher::ScreenSource {
 public:
  std::vector<launcher::Screen> screens() const override;
  std::optional<launcher::Screen> mainScreen() const override;
  launcher::Point pointer() const override;
};

// The system clipboard: local file URLs first, then plain text.
class ClipboardPasteboard : public launcher::Pasteboard {
 public:
  std::vector<std::string> filePaths() const override;
  std::optional<std::string> text() const override;
  void setText(const std::string& text) override;
};

// A pasteboard named on the command line for tests: the file "quorvel-pasteboard-<name>" in the temporary folder.
// A file whose every line is a file URL holds files; any other content is text. Names are letters, digits, ".",
// "_" and "-" only, so a name can never point outside that folder.
class NamedFilePasteboard : public launcher::Pasteboard {
 public:
  // Nothing for a name that is not allowed.
  static std::optional<QString> pathFor(const QString& name);
  explicit NamedFilePasteboard(QString path) : path_(std::move(path)) {}
  std::vector<std::string> filePaths() const override;
  std::optional<std::string> text() const override;
  void setText(const std::string& text) override;

 private:
  std::optional<QString> read() const;
  QString path_;
};

// A window-modal kit confirmation over the panel; its texts are plain text (item titles come from outside).
class MessageBoxAlerts : public launcher::AlertPresenter {
 public:
  explicit MessageBoxAlerts(QWidget* parent) : parent_(parent) {}
  void confirm(const launcher::Confirmation& confirmation, std::function<void(bool)> done) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace quorvel_app::launcher_views
