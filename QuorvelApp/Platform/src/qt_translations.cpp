#include "quorvel_app/platform/qt_translations.hpp"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdlib>
#include <optional>
#include <string>

namespace quorvel_app::platform {
namespace {

QLocale chinese() { return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China); }

// Qt 6 asks for the file dialogs' type names ("Folder", "Drive", …) under QAbstractFileIconProvider; Debian 12's
// Chinese catalogue still carries them under QFileDialog, where Qt 5 asked for them.
class MovedFileTypeNames final : public QTranslator {
 public:
  MovedFileTypeNames(const QTranslator& catalogue, QObject* parent) : QTranslator(parent), catalogue_(catalogue) {}
  QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
    if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
    return catalogue_.translate("QFileDialog", source, disambiguation, n);
  }
  bool isEmpty() const override { return false; }

 private:
  const QTranslator& catalogue_;
};

}  // namespace

void useChineseLocale() {
  // First, since any use of QLocale, setDefault's too, reads the system locale.
  const char* given = std::getenv("LC_ALL");
  const std::optional<std::string> kept = given ? std::optional<std::string>(given) : std::nullopt;
  ::setenv("LC_ALL", "zh_CN.UTF-8", 1);
  (void)QLocale::system();
  if (kept) {
    ::setenv("LC_ALL", kept->c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
  QLocale::setDefault(chinese());
}

bool installQtTranslations(QCoreApplication& application) {
  // Owned by the application: the translation lasts as long as it.
  auto* translator = new QTranslator(&application);
  if (!translator->load(chinese(), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  if (!QCoreApplication::installTranslator(translator)) return false;
  // Installed last, asked first: it answers only for the names Qt asks under their new context.
  return QCoreApplication::installTranslator(new MovedFileTypeNames(*translator, &application));
}

}  // namespace quorvel_app::platform
