#pragma once
// Qt's own texts (file dialogs, standard buttons, the text fields' context menus) in the interface's language.
// The interface is Chinese whatever the system locale says, so Qt's Chinese catalogue is loaded explicitly.

#include <QCoreApplication>

namespace quorvel_app::platform {

// Call in main before the application object exists. Makes Chinese the default locale (numbers, the file types'
// descriptions) and the system locale Qt reads: Qt reads that one from the environment once, on first use, and
// formats the file dialogs' dates with it. The environment is put back at once, so the programs the
// app starts keep the user's own locale.
void useChineseLocale();

// Installs Qt's base translations for simplified Chinese from Qt's translations folder, and the file dialogs' type
// names that the catalogue keeps under the context Qt 5 used. False when the catalogue is not installed (Qt's texts
// then stay English).
bool installQtTranslations(QCoreApplication& application);

}  // namespace quorvel_app::platform
