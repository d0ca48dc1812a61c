// SPDX-License-Identifier: MIT
// The built program, sent SIGTERM, SIGHUP or SIGINT as a logout, kill or
// Ctrl+C in a terminal sends them: it ends with status 0 as a close does,
// its settings written, and nothing left in the picture folder. The test
// waits only for what it can see (the program's handlers in /proc, windows,
// files), with timeouts meant for a sanitizer build on a busy machine.
#include "common/Fixtures.h"
#include "common/IniValue.h"
#include "common/TestRegistry.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <signal.h>
#include <sys/prctl.h>

using namespace vornet::test;

namespace {

constexpr int StepTimeoutMs = 30000;

const QStringList FolderPictures { "a.jpg", "b.jpg", "c.jpg" };
constexpr qint64 PictureLength = 40960;

void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(10000);
}

void dieWithTheTest(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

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

class ProgramRun
{
public:
    ~ProgramRun() { stopProcess(mProcess); }

    bool start(const QProcessEnvironment &environment, const QString &folder, const QString &logFile)
    {
        mLogFile = logFile;
        dieWithTheTest(mProcess);
        mProcess.setProcessEnvironment(environment);
        mProcess.setWorkingDirectory(folder);
        mProcess.setProcessChannelMode(QProcess::MergedChannels);
        mProcess.setStandardOutputFile(logFile);
        mProcess.setStandardInputFile(QProcess::nullDevice());
        mProcess.start(QStringLiteral(VORNET_PROGRAM), {});
        return mProcess.waitForStarted(StepTimeoutMs);
    }
    qint64 pid() const { return mProcess.processId(); }
    // The program has set up its handlers: a signal now is a request.
    bool waitUntilItListens()
    {
        return QTest::qWaitFor([this] { return catchesTheThree(pid()); }, StepTimeoutMs);
    }
    bool send(int signalNumber) const { return ::kill(pid_t(pid()), signalNumber) == 0; }
    bool waitForExit() { return mProcess.waitForFinished(StepTimeoutMs * 2); }
    bool exitedCleanly() const
    {
        return mProcess.state() == QProcess::NotRunning && mProcess.exitStatus() == QProcess::NormalExit
            && mProcess.exitCode() == 0;
    }
    QString report() const
    {
        return QStringLiteral("exit status %1, code %2; its output:\n%3")
            .arg(int(mProcess.exitStatus()))
            .arg(mProcess.exitCode())
            .arg(QString::fromLocal8Bit(readFile(mLogFile)));
    }

private:
    QProcess mProcess;
    QString mLogFile;
};

// Xvfb on a display it chooses itself, and xdotool on it.
class XDisplay
{
public:
    ~XDisplay() { stopProcess(mServer); }

    QString xdotool;

    bool start(const QString &xvfb, const QString &logFile)
    {
        dieWithTheTest(mServer);
        mServer.setStandardErrorFile(logFile);
        mServer.start(xvfb,
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp"), QStringLiteral("-noreset") });
        if (!mServer.waitForStarted(StepTimeoutMs))
            return false;
        QByteArray said;
        const QDeadlineTimer deadline(StepTimeoutMs);
        while (!said.contains('\n') && !deadline.hasExpired()
            && mServer.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            said += mServer.readAllStandardOutput();
        bool isNumber = false;
        const int number = said.trimmed().toInt(&isNumber);
        if (!isNumber)
            return false;
        name = QLatin1Char(':') + QString::number(number);
        return QTest::qWaitFor(
            [this] { return !xdo({ QStringLiteral("getdisplaygeometry") }).isNull(); }, StepTimeoutMs);
    }

    QByteArray xdo(const QStringList &arguments) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), name);
        process.setProcessEnvironment(environment);
        process.start(xdotool, arguments);
        if (!process.waitForFinished(StepTimeoutMs)) {
            stopProcess(process);
            return {};
        }
        const QByteArray out = process.readAllStandardOutput();
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return {};
        return out.isNull() ? QByteArray("") : out;
    }
    QString windowNamed(const QString &pattern) const
    {
        const QList<QByteArray> found = xdo(
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern })
                                            .trimmed()
                                            .split('\n');
        return found.size() == 1 ? QString::fromLatin1(found.first().trimmed()) : QString();
    }
    QString waitForWindow(const QString &pattern) const
    {
        QString window;
        const bool found = QTest::qWaitFor(
            [&] {
                window = windowNamed(pattern);
                return !window.isEmpty();
            },
            StepTimeoutMs);
        return found ? window : QString();
    }
    bool keys(const QString &window, const QStringList &names) const
    {
        return !xdo({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), window }).isNull()
            && !xdo(QStringList { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60") }
                + names)
                    .isNull();
    }

    int height(const QString &window) const
    {
        for (const QByteArray &line :
            xdo({ QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window }).split('\n')) {
            if (line.startsWith("HEIGHT="))
                return line.mid(7).toInt();
        }
        return -1;
    }
    bool click(const QString &window, const QPoint &at) const
    {
        return !xdo(
            { QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
                QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1") })
                    .isNull();
    }

    QString name;

private:
    QProcess mServer;
};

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
        QVERIFY2(run.start(session.environment(QStringLiteral("offscreen")), session.home,
                     session.root.filePath(QStringLiteral("vornet.log"))),
            VORNET_PROGRAM);
        QVERIFY2(run.waitUntilItListens(), qPrintable(run.report()));
        for (int signalNumber : signalNumbers)
            QVERIFY(run.send(signalNumber));
        checkEnded(run, session, FolderPictures, "0");
    }

    void writesSettingsThatWereNotThere()
    {
        Session session;
        QVERIFY(session.make());
        ProgramRun run;
        QVERIFY2(run.start(session.environment(QStringLiteral("offscreen")), session.pictures,
                     session.root.filePath(QStringLiteral("vornet.log"))),
            VORNET_PROGRAM);
        QVERIFY2(run.waitUntilItListens(), qPrintable(run.report()));
        QVERIFY(run.send(SIGTERM));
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
        XDisplay display;
        display.xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xvfb.isEmpty() || display.xdotool.isEmpty())
            QSKIP("Xvfb or xdotool is not installed (scripts/deps.sh installs them)");
        Session session;
        QVERIFY(session.make());
        QVERIFY(
            writeFile(session.settings, "[Other]\nCurrent Directory=" + session.pictures.toUtf8() + "\n"));
        QVERIFY2(
            display.start(xvfb, session.root.filePath(QStringLiteral("xvfb.log"))), "Xvfb did not start");

        ProgramRun run;
        QVERIFY2(run.start(session.environment(QStringLiteral("xcb"), display.name), session.home,
                     session.root.filePath(QStringLiteral("vornet.log"))),
            VORNET_PROGRAM);
        const QString window = display.waitForWindow(QStringLiteral("^Vornet 1\\.25e-32$"));
        QVERIFY2(!window.isEmpty(), qPrintable("the main window did not appear; " + run.report()));
        QVERIFY2(run.waitUntilItListens(), qPrintable(run.report()));

        // The first picture deleted with Del in the file list, for a total
        // to save. The window has no frame (no window manager runs); its
        // client area, 253 high, lies below the menu bar.
        const int menuBarHeight = display.height(window) - 253;
        QVERIFY2(menuBarHeight > 10 && menuBarHeight < 60, qPrintable(QString::number(menuBarHeight)));
        QVERIFY(display.click(window, QPoint(40, 127 + menuBarHeight)));
        QVERIFY(display.keys(window, { QStringLiteral("Delete") }));
        QVERIFY2(QTest::qWaitFor([&] { return allEntries(session.pictures).size() == 2; }, StepTimeoutMs),
            qPrintable(allEntries(session.pictures).join(QStringLiteral(", "))));

        // Help > About... : Alt+H opens Help on Contents, About is the next item.
        QVERIFY(display.keys(
            window, { QStringLiteral("alt+h"), QStringLiteral("Down"), QStringLiteral("Return") }));
        QVERIFY2(
            !display.waitForWindow(QStringLiteral("^About Box$")).isEmpty(), "Help > About... did not open");

        QVERIFY(run.send(signalNumber));
        checkEnded(run, session, allEntries(session.pictures), "1");
        QCOMPARE(allEntries(session.pictures).size(), 2);
    }
};

VORNET_TEST(SignalEndTest)
#include "tst_signals.moc"
