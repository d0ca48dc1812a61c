// SPDX-License-Identifier: MIT
// The built program, sent SIGTERM, SIGHUP or SIGINT as a logout, kill or
// Ctrl+C in a terminal sends them: it ends with status 0 as a close does,
// its settings written, and nothing left in the picture folder. The test
// waits only for what it can see (the program's handlers in /proc, windows,
// files), with timeouts meant for a sanitizer build on a busy machine.
#include "common/Fixtures.h"
#include "common/IniValue.h"
#include "common/ProgramSession.h"
#include "common/TestRegistry.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

using namespace vornet::test;

namespace {

const QStringList FolderPictures { "a.jpg", "b.jpg", "c.jpg" };
constexpr qint64 PictureLength = 40960;

// The signals the process catches, from its status in /proc.
quint64 caughtSignals(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok ? mask : 0;
        }
    }
    return 0;
}

bool catchesTheThree(qint64 pid)
{
    const quint64 caught = caughtSignals(pid);
    for (int signalNumber : { SIGTERM, SIGHUP, SIGINT }) {
        if (!(caught & (quint64(1) << (signalNumber - 1))))
            return false;
    }
    return true;
}

// A home, a settings folder with no settings file and a folder of pictures.
struct Session
{
    QTemporaryDir root { QDir::tempPath() + QStringLiteral("/vornet-signals-XXXXXX") };
    QString home, config, pictures, settings;

    bool make()
    {
        if (!root.isValid())
            return false;
        home = root.filePath(QStringLiteral("home"));
        config = root.filePath(QStringLiteral("config"));
        pictures = root.filePath(QStringLiteral("Pictures"));
        settings = config + QStringLiteral("/VORN32.INI");
        for (const QString &folder : { home, config, pictures, root.filePath(QStringLiteral("runtime")) }) {
            if (!QDir().mkpath(folder))
                return false;
        }
        if (!QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
        for (const QString &name : FolderPictures) {
            if (!writeImage(
                    pictures + QLatin1Char('/') + name, makeTestImage(160, 120), "jpg", false, PictureLength))
                return false;
        }
        return true;
    }

    QProcessEnvironment environment(const QString &platform, const QString &display = {}) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        for (const char *scaling : { "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI" })
            environment.remove(QLatin1String(scaling));
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        return environment;
    }
};

// The program has set up its handlers: a signal now is a request to end.
bool waitUntilItListens(const ProgramRun &run)
{
    return QTest::qWaitFor([&run] { return catchesTheThree(run.pid()); }, StepTimeoutMs);
}

bool send(const ProgramRun &run, int signalNumber)
{
    return ::kill(pid_t(run.pid()), signalNumber) == 0;
}

} // namespace

class SignalEndTest : public QObject
{
    Q_OBJECT

private:
    // What every ending by a signal leaves: status 0, the settings of the
    // run written, and the picture folder as the run left it.
    void checkEnded(ProgramRun &run, const Session &session, const QStringList &pictures, const char *deleted)
    {
        QVERIFY2(run.waitForExit(), "the program did not end on the signal");
        QVERIFY2(run.exitedCleanly(), qPrintable(run.report()));
        QVERIFY2(QFileInfo::exists(session.settings), "the settings file was not written");
        const QByteArray ini = readFile(session.settings);
        QCOMPARE(
            iniValue(ini, QStringLiteral("Other"), QStringLiteral("Current Directory")), session.pictures);
        for (const char *option :
            { "Delete On Convert", "Show Statistics", "Use Targets", "Extended File Formats" })
            QCOMPARE(iniValue(ini, QStringLiteral("Options"), QLatin1String(option)), QStringLiteral("0"));
        QCOMPARE(iniValue(ini, QStringLiteral("Statistics"), QStringLiteral("Total Files Deleted")),
            QLatin1String(deleted));
        QCOMPARE(allEntries(session.pictures), pictures);
        QCOMPARE(allEntries(session.config), QStringList { "VORN32.INI" });
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(QFileInfo(QStringLiteral(VORNET_PROGRAM)).isExecutable()); }

    void endsAsAClose_data()
    {
        QTest::addColumn<QList<int>>("signalNumbers");
        QTest::newRow("SIGTERM") << QList<int> { SIGTERM };
        QTest::newRow("SIGHUP") << QList<int> { SIGHUP };
        QTest::newRow("SIGINT") << QList<int> { SIGINT };
        QTest::newRow("SIGTERM, then SIGHUP while ending") << QList<int> { SIGTERM, SIGHUP };
    }
    void endsAsAClose()
    {
        QFETCH(QList<int>, signalNumbers);
        Session session;
        QVERIFY(session.make());
        // The settings name the picture folder; the program starts in its home.
        QVERIFY(
            writeFile(session.settings, "[Other]\nCurrent Directory=" + session.pictures.toUtf8() + "\n"));
        ProgramRun run;
        QVERIFY2(run.start(QStringLiteral(VORNET_PROGRAM), session.environment(QStringLiteral("offscreen")),
                     session.home, session.root.filePath(QStringLiteral("vornet.log"))),
            VORNET_PROGRAM);
        QVERIFY2(waitUntilItListens(run), qPrintable(run.report()));
        for (int signalNumber : signalNumbers)
            QVERIFY(send(run, signalNumber));
        checkEnded(run, session, FolderPictures, "0");
    }

    void writesSettingsThatWereNotThere()
    {
        Session session;
        QVERIFY(session.make());
        ProgramRun run;
        QVERIFY2(run.start(QStringLiteral(VORNET_PROGRAM), session.environment(QStringLiteral("offscreen")),
                     session.pictures, session.root.filePath(QStringLiteral("vornet.log"))),
            VORNET_PROGRAM);
        QVERIFY2(waitUntilItListens(run), qPrintable(run.report()));
        QVERIFY(send(run, SIGTERM));
        QVERIFY2(run.waitForExit(), "the program did not end on SIGTERM");
        QVERIFY2(run.exitedCleanly(), qPrintable(run.report()));
        const QByteArray ini = readFile(session.settings);
        // With no settings the saved folder is the home folder.
        QCOMPARE(iniValue(ini, QStringLiteral("Other"), QStringLiteral("Current Directory")), session.home);
        QCOMPARE(
            iniValue(ini, QStringLiteral("Options"), QStringLiteral("Use Targets")), QStringLiteral("0"));
        QCOMPARE(allEntries(session.pictures), FolderPictures);
    }

    void dialogOpenEndsAsCancel_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void dialogOpenEndsAsCancel()
    {
        QFETCH(int, signalNumber);
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        Desktop desktop;
        desktop.xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xvfb.isEmpty() || desktop.xdotool.isEmpty())
            QSKIP("Xvfb or xdotool is not installed (scripts/deps.sh installs them)");
        Session session;
        QVERIFY(session.make());
        QVERIFY(
            writeFile(session.settings, "[Other]\nCurrent Directory=" + session.pictures.toUtf8() + "\n"));
        XServer x;
        QString error;
        QVERIFY2(x.start(xvfb, session.root.filePath(QStringLiteral("xvfb.log")), &error), qPrintable(error));
        desktop.environment = QProcessEnvironment::systemEnvironment();
        desktop.environment.insert(QStringLiteral("DISPLAY"), x.display());
        QVERIFY2(
            QTest::qWaitFor([&] { return !desktop.xdo({ QStringLiteral("getdisplaygeometry") }).isNull(); },
                StepTimeoutMs),
            qPrintable(QStringLiteral("the X server takes no clients") + x.log()));

        ProgramRun run;
        QVERIFY2(
            run.start(QStringLiteral(VORNET_PROGRAM), session.environment(QStringLiteral("xcb"), x.display()),
                session.home, session.root.filePath(QStringLiteral("vornet.log"))),
            VORNET_PROGRAM);
        QString window;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         window = desktop.windowNamed(QStringLiteral("^Vornet 1\\.25e-32$"));
                         return !window.isEmpty();
                     },
                     StepTimeoutMs),
            qPrintable("the main window did not appear; " + run.report()));
        QVERIFY2(waitUntilItListens(run), qPrintable(run.report()));

        // The first picture deleted with Del in the file list, for a total
        // to save. The window has no frame (no window manager runs); its
        // client area, 253 high, lies below the menu bar.
        const int menuBarHeight = desktop.geometry(window).height() - 253;
        QVERIFY2(menuBarHeight > 10 && menuBarHeight < 60, qPrintable(QString::number(menuBarHeight)));
        QVERIFY(desktop.click(window, QPoint(40, 127 + menuBarHeight)));
        QVERIFY(desktop.focus(window));
        QVERIFY(desktop.keys({ QStringLiteral("Delete") }));
        QVERIFY2(QTest::qWaitFor([&] { return allEntries(session.pictures).size() == 2; }, StepTimeoutMs),
            qPrintable(allEntries(session.pictures).join(QStringLiteral(", "))));

        // Help > About... : Alt+H opens Help on Contents, About is the next item.
        QVERIFY(desktop.keys({ QStringLiteral("alt+h"), QStringLiteral("Down"), QStringLiteral("Return") }));
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return !desktop.windowNamed(QStringLiteral("^About Box$")).isEmpty(); }, StepTimeoutMs),
            "Help > About... did not open");

        QVERIFY(send(run, signalNumber));
        checkEnded(run, session, allEntries(session.pictures), "1");
        QCOMPARE(allEntries(session.pictures).size(), 2);
    }
};

VORNET_TEST(SignalEndTest)
#include "tst_signals.moc"
