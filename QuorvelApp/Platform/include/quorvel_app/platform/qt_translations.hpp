#pragma once
// Qt's own texts (file dialogs, standard buttons, the text fields' context menus) in the interface's language.
// The interface is Chinese whatever the system locale says, so Qt's Chinese catalogue is loaded explicitly.

#include <QCoreApplication>

namespace quorvel_app::platform {

// Installs Qt's base translations for simplified Chinese from Qt's translations folder. False when the catalogue
// is not installed (Qt's texts then stay English).
bool installQtTranslations(QCoreApplication& application);

}  // namespace quorvel_app::platform
