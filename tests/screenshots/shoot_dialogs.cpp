// SPDX-License-Identifier: MIT
// Makes the README's pictures of the three dialogs. It starts the real windows
// on the settings file in $XDG_CONFIG_HOME, opens each dialog the way a user
// does (menu command or a click in the target grid), saves what the dialog
// shows and closes it with Cancel. Run by scripts/screenshots.sh; not a test.
//
//   vornet_screenshots <output folder> <picture name> <target name>
//
// The picture is selected in the file list and filed to the named target,
// which must already hold a file of that name, so the duplicate dialog opens.
#include "app/ProgramWindows.h"
#include "app/Translations.h"
#include "controls/FileListBox.h"
#include "controls/Fonts.h"
#include "controls/StringGrid.h"
#include "dialogs/TBrowser.h"
#include "mainwindow/HelpWindow.h"
#include "mainwindow/ProgramTexts.h"
#include "mainwindow/QtHelpService.h"
#include "mainwindow/QtMessageService.h"
#include "mainwindow/TMainForm.h"
#include "state/SettingsStore.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QPixmap>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <functional>

namespace {

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Runs the event loop until done() holds or the limit passes.
bool waitFor(const std::function<bool()> &done, int limitMs = 15000)
{
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return true;
}

// Lets pending layout, decoding and painting finish before a grab.
void settle()
{
    QDeadlineTimer deadline(400);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

enum class Shot { Saved, NoDialog, OtherWindow, SaveFailed };

// open() runs a modal dialog's exec(). The watcher fires in every event loop
// that runs meanwhile, including the ones a picture decode spins before the
// dialog shows, so it keeps looking until a modal dialog is up. When open()
// shows nothing, it returns and the watcher is stopped before it can fire in
// a later loop.
Shot shootDialogOpenedBy(const std::function<void()> &open, const QString &expectedTitle, const QString &path)
{
    Shot result = Shot::NoDialog;
    QTimer watcher;
    watcher.setInterval(50);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        watcher.stop();
        settle();
        if (dialog->windowTitle() != expectedTitle) {
            err() << "expected \"" << expectedTitle << "\", got \"" << dialog->windowTitle() << "\"\n";
            result = Shot::OtherWindow;
        } else {
            result = dialog->grab().save(path) ? Shot::Saved : Shot::SaveFailed;
        }
        dialog->done(2);
    });
    watcher.start();
    open();
    watcher.stop();
    return result;
}

bool report(Shot shot, const QString &path)
{
    switch (shot) {
    case Shot::Saved:
        QTextStream(stdout) << path << "\n";
        return true;
    case Shot::NoDialog:
        err() << "no dialog opened for " << path << "\n";
        return false;
    case Shot::OtherWindow:
        err() << "another window opened instead of the one for " << path << "\n";
        return false;
    case Shot::SaveFailed:
        err() << "could not write " << path << "\n";
        return false;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The dialogs in the locale's language, as the program shows them.
    vornet::Translations translations;
    translations.install();
    QApplication::setApplicationName(vornet::applicationTitle());
    vornet::controls::installFontSubstitutions();
    const QStringList args = QApplication::arguments();
    if (args.size() != 4) {
        err() << "usage: vornet_screenshots <output folder> <picture name> <target name>\n";
        return 2;
    }
    const QDir out(args[1]);
    const QString pictureName = args[2];
    const QString targetName = args[3];
    if (!out.exists()) {
        err() << "no folder " << out.path() << "\n";
        return 2;
    }

    vornet::QtMessageService messages;
    vornet::QtHelpService help;
    vornet::ProgramWindows windows(vornet::state::SettingsStore::defaultFilePath(), messages, help);
    messages.setParent(windows.mainForm);
    vornet::TMainForm &form = *windows.mainForm;
    // The main window's controls lie in its client area, where none of its
    // dialogs (children of it too, reusing names) is.
    auto *list
        = form.centralWidget()->findChild<vornet::controls::FileListBox *>(QStringLiteral("FileListBox1"));
    auto *grid
        = form.centralWidget()->findChild<vornet::controls::StringGrid *>(QStringLiteral("StringGrid1"));
    if (!list || !grid) {
        err() << "the main window has no FileListBox1 or StringGrid1\n";
        return 1;
    }
    form.show();

    const int index = [&] {
        int found = -1;
        waitFor([&] {
            found = int(list->names().indexOf(pictureName));
            return found >= 0;
        });
        return found;
    }();
    if (index < 0) {
        err() << "the saved folder does not list " << pictureName << "\n";
        return 1;
    }
    // A selection made by the program loads no preview; a user's click runs the handler.
    form.setSelectedIndex(index);
    form.FileListBox1Change();
    if (!waitFor([&] { return !form.isBusy(); })) {
        err() << "the preview of " << pictureName << " did not finish\n";
        return 1;
    }

    bool ok = true;
    const QString relocation = out.filePath(QStringLiteral("relocation-setup.png"));
    ok &= report(shootDialogOpenedBy([&] { form.ConfigureTargets1Click(); },
                     QCoreApplication::translate("vornet::TRelocSetup", "Relocation Setup"), relocation),
        relocation);

    int column = -1;
    int row = -1;
    for (int c = 0; c < grid->columnCount(); ++c)
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->cellText(c, r) == targetName) {
                column = c;
                row = r;
            }
    const QString duplicate = out.filePath(QStringLiteral("duplicate-filename.png"));
    if (column < 0) {
        err() << "no target named " << targetName << " in the grid\n";
        ok = false;
    } else {
        grid->setCurrentCell(row, column);
        ok &= report(shootDialogOpenedBy([&] { form.StringGrid1Click(); },
                         QCoreApplication::translate("vornet::TOverForm", "Duplicate Filename Encountered"),
                         duplicate),
            duplicate);
    }

    // The browser as the Browse buttons of Relocation Setup show it.
    const QString browser = out.filePath(QStringLiteral("browser.png"));
    ok &= report(shootDialogOpenedBy([&] { windows.browser->exec(); },
                     QCoreApplication::translate("vornet::TBrowser", "Browser"), browser),
        browser);

    const QString about = out.filePath(QStringLiteral("about-box.png"));
    ok &= report(shootDialogOpenedBy([&] { form.About1Click(); },
                     QCoreApplication::translate("vornet::TAboutBox", "About Box"), about),
        about);
    return ok ? 0 : 1;
}
