// SPDX-License-Identifier: MIT
// The built program started from a command line. --help, --version and a
// faulty option with no display at all, as over SSH or in a script: what is
// printed, on which stream, and the exit status. Then, on an X server of the
// test's own, the program started on a folder, a picture (selected and
// shown), a picture of the extended formats (the option turns on), a name
// that is not UTF-8, with Qt's own options, and on a name it cannot open
// (its box, then the saved folder as on a plain start); and the folder it
// shows changed by another program meanwhile. What the window
// shows is read from the screen; the folder it ends on from the settings
// file it writes at Ctrl+X.
#include "common/Fixtures.h"
#include "common/ProgramSession.h"
#include "common/TestRegistry.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace vornet::test;

namespace {

const QString MainWindowTitle = QStringLiteral("^Vornet 1\\.25e-32$");
// The standard error box carries the application title.
const QString ErrorBoxTitle = QStringLiteral("^Vornet 1\\.25e$");
const QByteArray UsageStart = "Usage: vornet [OPTION]... [FOLDER | PICTURE]\n";

// The main window's client height with Show Statistics off, and where the
// first row of the file list and the middle of the preview are in it.
constexpr int ShortHeight = 253;
constexpr QPoint FirstFileRow(40, 127);
constexpr QPoint PreviewCentre(249, 123);
constexpr QPoint QuietSpot(160, 215);

struct Picture
{
    const char *path; // in the test's folder
    const char *format;
    QColor colour;
};

const Picture Pictures[] = {
    { "Saved/s.jpg", "jpg", QColor(40, 170, 60) },
    { "Pics/a.jpg", "jpg", QColor(200, 40, 40) },
    { "Pics/b.jpg", "jpg", QColor(40, 60, 200) },
    { "Pics/c.jpg", "jpg", QColor(220, 200, 40) },
    { "Pics/d.png", "png", QColor(190, 50, 190) },
    { "Bilder\xe9/\xe9t\xe9.jpg", "jpg", QColor(40, 190, 200) },
    // The folder another program changes while the program shows it, and
    // the picture it brings in.
    { "Watched/w1.jpg", "jpg", QColor(230, 230, 230) },
    { "Watched/w3.jpg", "jpg", QColor(120, 60, 20) },
    { "Incoming/w2.jpg", "jpg", QColor(20, 120, 110) },
};

QColor colourOf(const char *path)
{
    for (const Picture &picture : Pictures)
        if (qstrcmp(picture.path, path) == 0)
            return picture.colour;
    return {};
}

bool closeTo(const QColor &a, const QColor &b)
{
    constexpr int tolerance = 40; // JPEG and the preview's scaling move a flat colour a little
    return a.isValid() && qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor &c)
{
    return c.isValid() ? QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue())
                       : QStringLiteral("nothing");
}

// The value of a key in the settings file, as its bytes.
QByteArray iniValue(const QByteArray &ini, const QByteArray &key)
{
    for (const QByteArray &line : ini.split('\n')) {
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return {};
}

} // namespace

// No display at all: nothing of the GUI may be needed.
class CommandLineOutputTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void printsWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out"); // the start of standard output
        QTest::addColumn<QByteArray>("err"); // the start of standard error
        QTest::addColumn<bool>("usage"); // the whole usage follows on the stream written

        QTest::newRow("--help") << QStringList { "--help" } << 0 << UsageStart << QByteArray() << true;
        QTest::newRow("-h") << QStringList { "-h" } << 0 << UsageStart << QByteArray() << true;
        QTest::newRow("--help with a picture and Qt's options")
            << QStringList { "-platform", "xcb", "pics/a.jpg", "--help" } << 0 << UsageStart << QByteArray()
            << true;
        QTest::newRow("--version") << QStringList { "--version" } << 0 << QByteArray("Vornet 1.25e\n")
                                   << QByteArray() << false;
        QTest::newRow("-v") << QStringList { "-v" } << 0 << QByteArray("Vornet 1.25e\n") << QByteArray()
                            << false;
        QTest::newRow("an unknown option")
            << QStringList { "--bogus", "pics" } << 2 << QByteArray()
            << QByteArray("vornet: unknown option '--bogus'\n") + UsageStart << true;
        QTest::newRow("Qt's option without its value")
            << QStringList { "pics", "-platform" } << 2 << QByteArray()
            << QByteArray("vornet: the option '-platform' needs a value\n") + UsageStart << true;
    }
    void printsWithoutADisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(bool, usage);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE" })
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // Whatever happened, no settings file is written.
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        QProcess process;
        dieWithTheTest(process);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(home.path());
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(QStringLiteral(VORNET_PROGRAM), arguments);
        QVERIFY2(process.waitForFinished(StepTimeoutMs), "the program did not end");
        const QByteArray stdOut = process.readAllStandardOutput();
        const QByteArray stdErr = process.readAllStandardError();
        const QByteArray said = "standard output:\n" + stdOut + "\nstandard error:\n" + stdErr;
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == exitCode,
            qPrintable(QStringLiteral("exit code %1; ").arg(process.exitCode()) + QString::fromUtf8(said)));
        // One stream is written, the other stays empty.
        const QByteArray &written = out.isEmpty() ? stdErr : stdOut;
        QVERIFY2((out.isEmpty() ? stdOut : stdErr).isEmpty(), said.constData());
        QVERIFY2(written.startsWith(out.isEmpty() ? err : out), said.constData());
        if (usage) {
            QVERIFY2(written.contains("  -h, --help ") && written.contains("  -v, --version ")
                    && written.endsWith("are passed to Qt.\n"),
                said.constData());
        } else {
            QCOMPARE(written, out);
        }
        QVERIFY(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
};

// On an X server of the test's own.
class CommandLineStartTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mRoot { QDir::tempPath() + QStringLiteral("/vornet-cli-XXXXXX") };
    QString mHome, mConfig, mSettings;
    XServer mX;
    Desktop mDesktop;
    std::unique_ptr<ProgramRun> mRun;
    int mRuns = 0;
    QString mWindow;
    int mMenuBarHeight = -1;

    QString path(const char *name) const { return mRoot.filePath(QLatin1String(name)); }
    QByteArray bytes(const char *name) const { return QFile::encodeName(mRoot.path()) + '/' + name; }
    QPoint client(const QPoint &p) const { return p + QPoint(0, mMenuBarHeight); }

    QProcessEnvironment environment(bool withDisplay) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The suite runs on the offscreen platform; the program here runs on X.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (withDisplay)
            environment.insert(QStringLiteral("DISPLAY"), mX.display());
        else
            environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        for (const char *scaling : { "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI" })
            environment.remove(QLatin1String(scaling));
        environment.insert(QStringLiteral("HOME"), mHome);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), mConfig);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), path("state"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        return environment;
    }

    // Starts the program in the test's folder, as `vornet arguments...`, or
    // through the shell where an argument must be bytes that are not UTF-8.
    void startProgram(const QStringList &arguments, bool withDisplay = true, bool throughShell = false)
    {
        mRun = std::make_unique<ProgramRun>();
        ++mRuns;
        const QString log = mRoot.filePath(QStringLiteral("vornet-run%1.log").arg(mRuns));
        const QString program = throughShell ? QStringLiteral("/bin/sh") : QStringLiteral(VORNET_PROGRAM);
        // printf turns the octal escapes of each argument into its bytes.
        const QStringList shellArguments = QStringList { QStringLiteral("-c"),
            QStringLiteral("exec \"$0\" \"$(printf \"$1\")\""), QStringLiteral(VORNET_PROGRAM) }
            + arguments;
        QVERIFY(mRun->start(
            program, environment(withDisplay), mRoot.path(), log, throughShell ? shellArguments : arguments));
        waitForMainWindow();
    }

    // The main window of the run, once it is up; its menu bar's height.
    void waitForMainWindow()
    {
        mWindow.clear();
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         mWindow = mDesktop.windowNamed(MainWindowTitle);
                         return !mWindow.isEmpty();
                     },
                     StepTimeoutMs),
            qPrintable(QStringLiteral("the main window did not appear; ") + mRun->report() + mX.log()));
        const QRect geometry = mDesktop.geometry(mWindow);
        mMenuBarHeight = geometry.height() - ShortHeight;
        QVERIFY2(mMenuBarHeight > 10 && mMenuBarHeight < 60,
            qPrintable(QStringLiteral("a window of %1 x %2").arg(geometry.width()).arg(geometry.height())));
    }

    QColor previewColour() const
    {
        const QImage shot = mDesktop.grab(mWindow);
        const QPoint at = client(PreviewCentre);
        return shot.valid(at) ? QColor(shot.pixel(at)) : QColor();
    }
    void waitForPreviewOf(const char *picture) const
    {
        const QColor wanted = colourOf(picture);
        QColor last;
        const bool shown = QTest::qWaitFor(
            [&] {
                last = previewColour();
                return closeTo(last, wanted);
            },
            StepTimeoutMs);
        QVERIFY2(shown,
            qPrintable(QStringLiteral("the preview shows %1, %2 is %3")
                           .arg(describe(last), QString::fromUtf8(picture), describe(wanted))));
    }
    // The main window takes the keys that follow; the pointer rests where it
    // presses nothing.
    bool focusMainWindow() const
    {
        return mDesktop.pointAt(mWindow, client(QuietSpot)) && mDesktop.focus(mWindow);
    }

    // Ctrl+X; the settings file the program wrote.
    QByteArray closeWithCtrlX()
    {
        if (!focusMainWindow() || !mDesktop.keys({ QStringLiteral("ctrl+x") }) || !mRun->waitForExit()
            || !mRun->exitedCleanly()) {
            qWarning("Ctrl+X did not close the program cleanly: %s", qPrintable(mRun->report()));
            return {};
        }
        return readFile(mSettings);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        mDesktop.xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        mDesktop.import = QStandardPaths::findExecutable(QStringLiteral("import"));
        if (xvfb.isEmpty())
            QSKIP("Xvfb is not installed (scripts/deps.sh installs it)");
        if (mDesktop.xdotool.isEmpty())
            QSKIP("xdotool is not installed (scripts/deps.sh installs it)");
        if (mDesktop.import.isEmpty())
            QSKIP("ImageMagick's import is not installed (scripts/deps.sh installs it)");
        QVERIFY(QFileInfo(QStringLiteral(VORNET_PROGRAM)).isExecutable());

        QVERIFY(mRoot.isValid());
        mHome = path("home");
        mConfig = path("config");
        mSettings = mConfig + QStringLiteral("/VORN32.INI");
        for (const char *folder : { "home", "config", "runtime", "Saved", "Pics", "Watched", "Incoming" })
            QVERIFY(QDir().mkpath(path(folder)));
        QVERIFY(
            QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(::mkdir(bytes("Bilder\xe9").constData(), 0755) == 0);
        const QString made = path("made");
        for (const Picture &picture : Pictures) {
            QImage image(160, 120, QImage::Format_RGB32);
            image.fill(picture.colour);
            QVERIFY(writeImage(made, image, picture.format));
            QVERIFY2(writeBytes(bytes(picture.path), readFile(made)), picture.path);
        }
        QVERIFY(QFile::remove(made));
        QVERIFY(writeFile(path("Pics/notes.txt"), "not a picture\n"));

        QString error;
        QVERIFY2(mX.start(xvfb, path("xvfb.log"), &error), qPrintable(error));
        mDesktop.environment = QProcessEnvironment::systemEnvironment();
        mDesktop.environment.insert(QStringLiteral("DISPLAY"), mX.display());
        QVERIFY2(
            QTest::qWaitFor([&] { return !mDesktop.xdo({ QStringLiteral("getdisplaygeometry") }).isNull(); },
                StepTimeoutMs),
            qPrintable(QStringLiteral("the X server takes no clients") + mX.log()));
    }

    // Every start begins from the same settings: the folder Saved, Extended
    // File Formats off.
    void init()
    {
        QVERIFY(writeFile(mSettings,
            "[Options]\nExtended File Formats=0\n[Other]\nCurrent Directory=" + bytes("Saved") + "\n"));
    }

    void cleanup()
    {
        if (QTest::currentTestFailed() && mRun)
            qInfo("the program's output: %s", qPrintable(mRun->report()));
        mRun.reset();
    }

    void cleanupTestCase()
    {
        mRun.reset();
        mX.stop();
        // QTemporaryDir cannot remove names that are not UTF-8 itself.
        removeTree(mRoot.path());
    }

    // `vornet Pics`, relative to the folder it is started in.
    void opensTheFolder()
    {
        startProgram({ QStringLiteral("Pics") });
        QVERIFY(mDesktop.click(mWindow, client(FirstFileRow)));
        waitForPreviewOf("Pics/a.jpg");
        QCOMPARE(iniValue(closeWithCtrlX(), "Current Directory"), bytes("Pics"));
    }

    // An absolute name, and a second name, which is left alone (as when a
    // file manager hands over two pictures).
    void opensThePictureSelected()
    {
        startProgram({ path("Pics/b.jpg"), QStringLiteral("Pics/a.jpg") });
        waitForPreviewOf("Pics/b.jpg");
        // Selected in the list, which has the keys: Down goes on to c.jpg.
        QVERIFY(mDesktop.focus(mWindow));
        QVERIFY(mDesktop.keys({ QStringLiteral("Down") }));
        waitForPreviewOf("Pics/c.jpg");
        QCOMPARE(iniValue(closeWithCtrlX(), "Current Directory"), bytes("Pics"));
        QVERIFY2(mRun->report().contains(QStringLiteral("vornet: only one folder or picture is opened, ")
                     + path("Pics/b.jpg") + QStringLiteral("; left alone: Pics/a.jpg\n")),
            qPrintable(mRun->report()));
    }

    // A file manager's "Open With": the launcher entry as installed, started
    // by GIO with the picture, as `Exec=vornet %F` says.
    void opensThePictureThroughTheLauncher()
    {
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        if (gio.isEmpty())
            QSKIP("gio is not installed (scripts/deps.sh installs libglib2.0-bin)");
        const QString bin = path("bin");
        QVERIFY(QDir().mkpath(bin));
        QFile::remove(bin + QStringLiteral("/vornet"));
        QVERIFY(QFile::link(QStringLiteral(VORNET_PROGRAM), bin + QStringLiteral("/vornet")));
        QProcessEnvironment launcher = environment(true);
        launcher.insert(
            QStringLiteral("PATH"), bin + QLatin1Char(':') + launcher.value(QStringLiteral("PATH")));

        mRun = std::make_unique<ProgramRun>();
        ++mRuns;
        QVERIFY(mRun->start(gio, launcher, mRoot.path(),
            mRoot.filePath(QStringLiteral("vornet-run%1.log").arg(mRuns)),
            { QStringLiteral("launch"), QStringLiteral(VORNET_DESKTOP_ENTRY), path("Pics/b.jpg") }));
        QVERIFY2(mRun->waitForExit() && mRun->exitedCleanly(), qPrintable(mRun->report()));
        waitForMainWindow();
        waitForPreviewOf("Pics/b.jpg");
        QVERIFY(mDesktop.focus(mWindow));
        QVERIFY(mDesktop.keys({ QStringLiteral("Down") }));
        waitForPreviewOf("Pics/c.jpg");

        // GIO has gone; the program is its own. It writes its settings as it closes.
        QVERIFY(focusMainWindow());
        QVERIFY(mDesktop.keys({ QStringLiteral("ctrl+x") }));
        QVERIFY2(
            QTest::qWaitFor([&] { return mDesktop.windowNamed(MainWindowTitle).isEmpty(); }, StepTimeoutMs),
            "Ctrl+X did not close the program");
        QTRY_COMPARE_WITH_TIMEOUT(
            iniValue(readFile(mSettings), "Current Directory"), bytes("Pics"), StepTimeoutMs);
    }

    void turnsExtendedFileFormatsOn()
    {
        startProgram({ QStringLiteral("Pics/d.png") });
        waitForPreviewOf("Pics/d.png");
        const QByteArray ini = closeWithCtrlX();
        QCOMPARE(iniValue(ini, "Extended File Formats"), QByteArray("1"));
        QCOMPARE(iniValue(ini, "Current Directory"), bytes("Pics"));
    }

    void takesANameThatIsNotUtf8()
    {
        startProgram({ QStringLiteral("Bilder\\351/\\351t\\351.jpg") }, true, true);
        waitForPreviewOf("Bilder\xe9/\xe9t\xe9.jpg");
        QCOMPARE(iniValue(closeWithCtrlX(), "Current Directory"), bytes("Bilder\xe9"));
    }

    // No DISPLAY: only Qt's -display tells it where the X server is.
    void passesQtsOptionsToQt()
    {
        startProgram({ QStringLiteral("-display"), mX.display(), QStringLiteral("-style"),
                         QStringLiteral("Fusion"), QStringLiteral("Pics/b.jpg") },
            false);
        waitForPreviewOf("Pics/b.jpg");
        QCOMPARE(iniValue(closeWithCtrlX(), "Current Directory"), bytes("Pics"));
    }

    // Another program brings a picture into the open folder and removes the
    // one shown: with no key pressed the list follows, the picture that now
    // follows the removed one's place is selected and shown, and the keys go
    // on from there.
    void followsAnotherProgramsChanges()
    {
        startProgram({ QStringLiteral("Watched/w1.jpg") });
        waitForPreviewOf("Watched/w1.jpg");
        QVERIFY(writeBytes(bytes("Watched/w2.jpg"), readBytes(bytes("Incoming/w2.jpg"))));
        QVERIFY(QFile::remove(path("Watched/w1.jpg")));
        waitForPreviewOf("Incoming/w2.jpg");
        QVERIFY(mDesktop.focus(mWindow));
        QVERIFY(mDesktop.keys({ QStringLiteral("Down") }));
        waitForPreviewOf("Watched/w3.jpg");
        QCOMPARE(iniValue(closeWithCtrlX(), "Current Directory"), bytes("Watched"));
    }

    void saysWhatItCannotOpenAndStartsAsWithout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("nothing of that name") << QStringLiteral("Pics/gone.jpg");
        QTest::newRow("not a picture") << QStringLiteral("Pics/notes.txt");
    }
    void saysWhatItCannotOpenAndStartsAsWithout()
    {
        QFETCH(QString, name);
        startProgram({ name });
        QString box;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         box = mDesktop.windowNamed(ErrorBoxTitle);
                         return !box.isEmpty();
                     },
                     StepTimeoutMs),
            "no box came up");
        QVERIFY(mDesktop.focus(box));
        QVERIFY(mDesktop.keys({ QStringLiteral("Return") }));
        QVERIFY2(
            QTest::qWaitFor([&] { return mDesktop.windowNamed(ErrorBoxTitle).isEmpty(); }, StepTimeoutMs),
            "the box did not close");
        // The saved folder, as on a start without a name.
        QVERIFY(mDesktop.click(mWindow, client(FirstFileRow)));
        waitForPreviewOf("Saved/s.jpg");
        const QByteArray ini = closeWithCtrlX();
        QCOMPARE(iniValue(ini, "Current Directory"), bytes("Saved"));
        QCOMPARE(iniValue(ini, "Extended File Formats"), QByteArray("0"));
    }
};

VORNET_TEST(CommandLineOutputTest)
VORNET_TEST(CommandLineStartTest)
#include "tst_commandline.moc"
