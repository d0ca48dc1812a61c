// SPDX-License-Identifier: MIT
#include "app/ProgramWindows.h"
#include "controls/Fonts.h"
#include "mainwindow/HelpWindow.h"
#include "mainwindow/ProgramTexts.h"
#include "mainwindow/QtHelpService.h"
#include "mainwindow/QtMessageService.h"
#include "mainwindow/TMainForm.h"
#include "state/SettingsStore.h"

#include <QApplication>
#include <QIcon>

namespace {

// The application icon in the sizes rendered from its SVG at build time
// (data/CMakeLists.txt); the window system picks the size it draws.
QIcon applicationIcon()
{
    QIcon icon;
    for (int size : { 16, 24, 32, 48, 64, 128, 256 })
        icon.addFile(QStringLiteral(":/icons/%1/org.vornet.Vornet.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Not setApplicationDisplayName: on X11 it appends itself to every caption.
    QApplication::setApplicationName(vornet::applicationTitle());
    // Matches the launcher entry, so desktops group the windows under it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vornet.Vornet"));
    QApplication::setWindowIcon(applicationIcon());
    vornet::controls::installFontSubstitutions();

    vornet::QtMessageService messages;
    vornet::QtHelpService help;
    vornet::ProgramWindows windows(vornet::state::SettingsStore::defaultFilePath(), messages, help);
    messages.setParent(windows.mainForm);
    windows.mainForm->show();
    return app.exec();
}
