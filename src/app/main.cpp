// SPDX-License-Identifier: MIT
#include "app/EndOnRequest.h"
#include "app/ProgramWindows.h"
#include "app/TerminationSignals.h"
#include "controls/Fonts.h"
#include "imaging/LoaderService.h"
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
    // After the application object, so that it goes before it and after the
    // windows: the decodings still under way are stopped, and their workers
    // are waited for a bounded time.
    const struct LoaderShutDown
    {
        ~LoaderShutDown() { vornet::imaging::LoaderService::shutDown(); }
    } loaderShutDown;
    // Not setApplicationDisplayName: on X11 it appends itself to every caption.
    QApplication::setApplicationName(vornet::applicationTitle());
    // Matches the launcher entry, so desktops group the windows under it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vornet.Vornet"));
    QApplication::setWindowIcon(applicationIcon());
    vornet::controls::installFontSubstitutions();

    // Before the windows, so that it goes after them: until the program's
    // last step a signal to end it is taken as a request.
    vornet::TerminationSignals terminationSignals;
    if (!terminationSignals.isValid())
        qWarning("Signals to end the program end it at once: %s", qPrintable(terminationSignals.error()));

    vornet::QtMessageService messages;
    vornet::QtHelpService help;
    vornet::ProgramWindows windows(vornet::state::SettingsStore::defaultFilePath(), messages, help);
    messages.setParent(windows.mainForm);
    // A logout, kill or Ctrl+C in a terminal ends the program as closing the
    // main window does, once the file action under way has ended.
    vornet::EndOnRequest end(windows.mainForm);
    QObject::connect(
        &terminationSignals, &vornet::TerminationSignals::received, &end, &vornet::EndOnRequest::request);
    windows.mainForm->show();
    const int result = app.exec();
    end.finish();
    return result;
}
