#include "quorvel_app/platform/qt_translations.hpp"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace quorvel_app::platform {

bool installQtTranslations(QCoreApplication& application) {
  // Owned by the application: the translation lasts as long as it.
  auto* translator = new QTranslator(&application);
  const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
  if (!translator->load(chinese, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace quorvel_app::platform
