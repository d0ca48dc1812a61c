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
    QApplication::setApplicationName(vornet::platform::applicationTitle());
    // Matches the launcher entry, so desktops group the windows under it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vornet.Vornet"));
    QApplication::setWindowIcon(applicationIcon());
    vornet::platform::installFontSubstitutions();

    vornet::platform::QtMessageService messages;
    vornet::platform::QtHelpService help;
    vornet::ProgramWindows windows(vornet::state::SettingsStore::defaultFilePath(), messages, help);
    messages.setParent(windows.mainForm);
    windows.mainForm->show();
    return app.exec();
}
