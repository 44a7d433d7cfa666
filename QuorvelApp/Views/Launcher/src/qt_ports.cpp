/*
 * Connects Qt's screens, clipboard and dialogs to the launcher's interfaces, and adds a pasteboard
 * kept in a file in the temporary directory. Positions leave here flipped on the primary screen's
 * bottom edge, as in the surface, so both use one coordinate system. Clipboard data or a file that
 * cannot be read gives an empty result, not an error.
 */
#include "quorvel_app/launcher_views/qt_ports.hpp"

#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QUrl>
#include <QWindow>

#include "quorvel_app/kit/confirmation.hpp"

namespace quorvel_app::launcher_views {

namespace {

double axis() {
  QScreen* primary = QGuiApplication::primaryScreen();
  // Has to match flipAxis in the surface, or the pointer and the panel would be measured from
  // different edges.
  return primary ? primary->geometry().y() + primary->geometry().height() : 0;
}

launcher::Rect flipped(const QRect& r) {
  return launcher::flipVertically(launcher::Rect{double(r.x()), double(r.y()), double(r.width()), double(r.height())},
                                  axis());
}

launcher::Screen screenOf(const QScreen* s) { return {flipped(s->geometry()), flipped(s->availableGeometry())}; }

std::vector<std::string> localPaths(const QList<QUrl>& urls) {
  std::vector<std::string> out;
  for (const QUrl& u : urls) {
    // Web addresses are left out, so a mixed list keeps its local files.
    if (u.isLocalFile()) out.push_back(u.toLocalFile().toStdString());
  }
  return out;
}

}  // namespace

std::vector<launcher::Screen> QtScreens::screens() const {
  std::vector<launcher::Screen> out;
  QScreen* primary = QGuiApplication::primaryScreen();
  // The primary screen is put first whatever order Qt lists them in; the loop then skips it to
  // avoid a duplicate.
  if (primary) out.push_back(screenOf(primary));
  for (QScreen* s : QGuiApplication::screens()) {
    if (s != primary) out.push_back(screenOf(s));
  }
  return out;
}

std::optional<launcher::Screen> QtScreens::mainScreen() const {
  // focusWindow() knows only this application's windows, so the primary screen is used while
  // another program has the keyboard.
  if (QWindow* focus = QGuiApplication::focusWindow(); focus && focus->screen()) return screenOf(focus->screen());
  if (QScreen* primary = QGuiApplication::primaryScreen()) return screenOf(primary);
  return std::nullopt;
}

launcher::Point QtScreens::pointer() const {
  const QPoint p = QCursor::pos();
  return launcher::flipVertically(launcher::Point{double(p.x()), double(p.y())}, axis());
}

std::vector<std::string> ClipboardPasteboard::filePaths() const {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (!mime || !mime->hasUrls()) return {};
  return localPaths(mime->urls());
}

std::optional<std::string> ClipboardPasteboard::text() const {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (!mime || !mime->hasText()) return std::nullopt;
  return mime->text().toStdString();
}

void ClipboardPasteboard::setText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

std::optional<QString> NamedFilePasteboard::pathFor(const QString& name) {
  // Anchored at both ends exactly ("$" would let a trailing line break through).
  static const QRegularExpression allowed(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._-]{1,64}")));
  // The name becomes part of a file name. The pattern allows no slash and no empty name, and a
  // leading dot is refused: "test-1" passes, "a/b" and ".x" do not.
  if (!allowed.match(name).hasMatch() || name.startsWith(QLatin1Char('.'))) return std::nullopt;
  return QDir::temp().filePath(QStringLiteral("quorvel-pasteboard-") + name);
}

std::optional<QString> NamedFilePasteboard::read() const {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return QString::fromUtf8(file.readAll());
}

std::vector<std::string> NamedFilePasteboard::filePaths() const {
  const auto content = read();
  if (!content) return {};
  QList<QUrl> urls;
  for (const QString& line : content->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QUrl url(line.trimmed());
    // One line that is not a local file URL rejects the whole list, so ordinary text that mentions
    // a file is not taken for files. text() still returns it.
    if (!line.trimmed().startsWith(QLatin1String("file://")) || !url.isLocalFile()) return {};
    urls.push_back(url);
  }
  return localPaths(urls);
}

std::optional<std::string> NamedFilePasteboard::text() const {
  const auto content = read();
  if (!content) return std::nullopt;
  return content->toStdString();
}

void NamedFilePasteboard::setText(const std::string& text) {
  // QSaveFile writes beside the target and replaces it in commit(), so a reader finds the old
  // content or the new, not half of it. If the file cannot be opened, the old content stays.
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(QByteArray::fromStdString(text));
  file.commit();
}

void MessageBoxAlerts::confirm(const launcher::Confirmation& c, std::function<void(bool)> done) {
  auto* box = new kit::Confirmation(QString::fromStdString(c.message), QString::fromStdString(c.informative), parent_);
  box->addButton(QString::fromStdString(c.cancel), kit::Confirmation::Role::cancel, "launcher.confirm.cancel");
  QPushButton* primary =
      box->addButton(QString::fromStdString(c.primary), kit::Confirmation::Role::primary, "launcher.confirm.primary");
  box->setDefaultButton(primary);
  // open() returns at once, so the box lives on the heap and deletes itself when closed.
  box->setAttribute(Qt::WA_DeleteOnClose);
  // The answer arrives later through done, which must not be empty. It is true only for the
  // primary button; any other way of closing counts as no.
  QObject::connect(box, &QDialog::finished, box,
                   [box, primary, done = std::move(done)](int) { done(box->clickedButton() == primary); });
  box->open();
}

}  // namespace quorvel_app::launcher_views
