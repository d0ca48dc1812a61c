// SPDX-License-Identifier: MIT
#include "mainwindow/ProgramWindows.h"
#include "mainwindow/TMainForm.h"
#include "platform/Application.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/HelpWindow.h"
#include "platform/widgets/QtHelpService.h"
#include "platform/widgets/QtMessageService.h"
#include "state/SettingsStore.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Not setApplicationDisplayName: on X11 it appends itself to every caption.
    QApplication::setApplicationName(vornet::platform::applicationTitle());
    vornet::platform::installFontSubstitutions();

    vornet::platform::QtMessageService messages;
    vornet::platform::QtHelpService help;
    vornet::ProgramWindows windows(vornet::state::SettingsStore::defaultFilePath(), messages, help);
    messages.setParent(windows.mainForm);
    windows.mainForm->show();
    return app.exec();
}
