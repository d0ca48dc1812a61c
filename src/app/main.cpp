// SPDX-License-Identifier: MIT
#include "app/CommandLine.h"
#include "app/EndOnRequest.h"
#include "app/ProgramWindows.h"
#include "app/TerminationSignals.h"
#include "app/Translations.h"
#include "controls/Fonts.h"
#include "files/Paths.h"
#include "imaging/DecodeMessages.h"
#include "imaging/HeapRelief.h"
#include "imaging/LoaderService.h"
#include "mainwindow/HelpWindow.h"
#include "mainwindow/ProgramTexts.h"
#include "mainwindow/QtHelpService.h"
#include "mainwindow/QtMessageService.h"
#include "mainwindow/TMainForm.h"
#include "state/SettingsStore.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <vector>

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

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char **argv)
{
    // Read before the application object, which needs a display: --help and
    // --version work over SSH and in scripts, in the locale's language.
    vornet::Translations translations;
    const QTranslator &translator = translations.program();
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    const vornet::CommandLine line = vornet::parseCommandLine(arguments);
    switch (line.action) {
    case vornet::CommandLine::Action::ShowHelp:
        print(stdout, vornet::commandLineUsage(translator));
        return 0;
    case vornet::CommandLine::Action::ShowVersion:
        print(stdout, vornet::versionText());
        return 0;
    case vornet::CommandLine::Action::UnknownOption:
        print(stderr,
            vornet::unknownOptionMessage(translator, line.option) + vornet::commandLineUsage(translator));
        return 2;
    case vornet::CommandLine::Action::MissingValue:
        print(stderr,
            vornet::optionNeedsValueMessage(translator, line.option) + vornet::commandLineUsage(translator));
        return 2;
    case vornet::CommandLine::Action::Start:
        break;
    }
    if (!line.extraNames.isEmpty())
        print(stderr, vornet::onlyFirstNameMessage(translator, *line.name, line.extraNames));
    // Once, now: the program never changes its working folder, but a name is
    // the user's from where the program was started.
    const std::optional<QString> startName = line.name
        ? std::optional(vornet::startPath(*line.name, vornet::files::currentFolder()))
        : std::nullopt;

    // Qt gets its own options and nothing else.
    QList<QByteArray> qtArguments { argc > 0 ? QByteArray(argv[0]) : QByteArray("vornet") };
    qtArguments << line.qtArguments;
    std::vector<char *> qtArgv;
    for (QByteArray &argument : qtArguments)
        qtArgv.push_back(argument.data());
    qtArgv.push_back(nullptr);
    int qtArgc = int(qtArguments.size());
    // Before Qt starts threads of its own: dropped pictures go back to the
    // system.
    vornet::imaging::tuneHeapForPictures();
    QApplication app(qtArgc, qtArgv.data());
    translations.install();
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
    // A decoding stopped on purpose prints no decoder's warning.
    vornet::imaging::installDecodeMessageFilter();

    // Before the windows, so that it goes after them: until the program's
    // last step a signal to end it is taken as a request.
    vornet::TerminationSignals terminationSignals;
    if (!terminationSignals.isValid())
        qWarning("Signals to end the program end it at once: %s", qPrintable(terminationSignals.error()));

    vornet::QtMessageService messages;
    vornet::QtHelpService help;
    vornet::ProgramWindows windows(vornet::state::SettingsStore::defaultFilePath(), messages, help);
    messages.setParent(windows.mainForm);
    if (startName)
        windows.mainForm->openAtStart(*startName);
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
