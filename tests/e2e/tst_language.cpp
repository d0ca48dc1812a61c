// SPDX-License-Identifier: MIT
// The built program in the locale's language: its menus, a message box
// reached by a key, the help and the command line, in German under
// LANG=de_DE.UTF-8 and exactly as written under LANG=C.UTF-8.
#include "common/Fixtures.h"
#include "common/ProgramSession.h"
#include "common/TestRegistry.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vornet::test;

namespace {

const QString MainWindowTitle = QStringLiteral("^Vornet 1\\.25e-32$");
// The main window's client size with Use Targets on and no statistics.
constexpr int WideWidth = 523;
constexpr int ShortHeight = 253;
constexpr QPoint PreviewCentre(249, 123);
constexpr QPoint QuietSpot(160, 215); // the preview's black frame: no control
const QColor PictureColour(40, 160, 60);

bool closeTo(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
}

bool localeExists(const QString &name)
{
    QProcess locale;
    locale.start(QStringLiteral("locale"), { QStringLiteral("-a") });
    if (!locale.waitForFinished(ToolTimeoutMs))
        return false;
    const QString wanted = name.toLower().replace(QLatin1String("utf-8"), QLatin1String("utf8"));
    for (const QByteArray &line : locale.readAllStandardOutput().split('\n'))
        if (QString::fromLatin1(line.trimmed()).toLower() == wanted)
            return true;
    return false;
}

// The locale as a user's session sets it: LANG alone, nothing that would
// come before it.
QProcessEnvironment inLocale(QProcessEnvironment environment, const QString &lang)
{
    for (const char *name : { "LC_ALL", "LC_MESSAGES", "LANGUAGE" })
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("LANG"), lang);
    return environment;
}

const char EnglishUsage[] = "Usage: vornet [OPTION]... [FOLDER | PICTURE]\n"
                            "Weed and file the pictures of a folder.\n"
                            "\n"
                            "With a FOLDER, Vornet opens that folder; with a PICTURE, it opens the\n"
                            "picture's folder and selects the picture (turning Extended File Formats\n"
                            "on for a format that needs it). Without either it opens the folder it\n"
                            "showed when it was last closed.\n"
                            "\n"
                            "Options:\n"
                            "  -h, --help     show this help and exit\n"
                            "  -v, --version  show the version and exit\n"
                            "\n"
                            "Qt's own options (-platform, -display, -style and the others Qt takes)\n"
                            "are passed to Qt.\n";

} // namespace

class LanguageTest : public QObject
{
    Q_OBJECT

private:
    XServer mX;
    Desktop mDesktop;
    QString mXclip;

    void skipWithoutLocale(const QString &lang)
    {
        if (lang != QLatin1String("C.UTF-8") && !localeExists(lang))
            QSKIP(
                qPrintable(lang + QStringLiteral(" is not made on this machine (scripts/deps.sh makes it)")));
    }

    QString waitForWindow(const QString &title) const
    {
        QString window;
        QTest::qWaitFor(
            [&] {
                window = mDesktop.windowNamed(title);
                return !window.isEmpty();
            },
            StepTimeoutMs);
        return window;
    }
    bool waitForNoWindow(const QString &title) const
    {
        return QTest::qWaitFor([&] { return mDesktop.windowNamed(title).isEmpty(); }, StepTimeoutMs);
    }
    QString clipboard() const
    {
        QProcess xclip;
        xclip.setProcessEnvironment(mDesktop.environment);
        xclip.start(
            mXclip, { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o") });
        if (!xclip.waitForFinished(ToolTimeoutMs)) {
            stopProcess(xclip);
            return {};
        }
        return QString::fromUtf8(xclip.readAllStandardOutput());
    }
    // What the keys copy in the window: in the help window, Ctrl+A and
    // Ctrl+C copy its text.
    QStringList copiedLines(const QString &window, const QPoint &at, const QStringList &keys) const
    {
        QString copied;
        QTest::qWaitFor(
            [&] {
                if (!mDesktop.pointAt(window, at) || !mDesktop.focus(window) || !mDesktop.keys(keys))
                    return false;
                copied = clipboard();
                return !copied.isEmpty();
            },
            StepTimeoutMs);
        QStringList lines;
        for (const QString &line : copied.split(QLatin1Char('\n')))
            lines << line.trimmed();
        return lines;
    }
    bool menuOpens(qint64 pid, const QString &window, const QPoint &at, const QString &altKey) const
    {
        return mDesktop.pointAt(window, at) && mDesktop.focus(window) && mDesktop.keys({ altKey })
            && QTest::qWaitFor([&] { return mDesktop.windowsOf(pid).size() > 1; }, StepTimeoutMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        mDesktop.xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        mDesktop.import = QStandardPaths::findExecutable(QStringLiteral("import"));
        mXclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
        if (xvfb.isEmpty() || mDesktop.xdotool.isEmpty() || mDesktop.import.isEmpty() || mXclip.isEmpty())
            QSKIP("Xvfb, xdotool, xclip or ImageMagick's import is not installed (scripts/deps.sh installs "
                  "them)");
        QTemporaryDir logs;
        QVERIFY(logs.isValid());
        logs.setAutoRemove(false);
        QString error;
        QVERIFY2(mX.start(xvfb, logs.filePath(QStringLiteral("xvfb.log")), &error), qPrintable(error));
        mDesktop.environment = QProcessEnvironment::systemEnvironment();
        mDesktop.environment.insert(QStringLiteral("DISPLAY"), mX.display());
        QVERIFY2(
            QTest::qWaitFor([&] { return !mDesktop.xdo({ QStringLiteral("getdisplaygeometry") }).isNull(); },
                StepTimeoutMs),
            qPrintable(QStringLiteral("the X server takes no clients") + mX.log()));
    }
    void cleanupTestCase() { mX.stop(); }

    void windowsInTheLocalesLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("warningTitle");
        QTest::addColumn<QString>("helpTitle");
        QTest::addColumn<QString>("helpTopic");
        QTest::addColumn<QString>("fileMenu");
        QTest::addColumn<QString>("exitKey");
        QTest::newRow("German") << "de_DE.UTF-8"
                                << "Warnung"
                                << "Vornet-Hilfe"
                                << "Einen Ordner öffnen"
                                << "alt+d"
                                << "b";
        QTest::newRow("English") << "C.UTF-8"
                                 << "Warning"
                                 << "Vornet Help"
                                 << "Opening a folder"
                                 << "alt+f"
                                 << "x";
    }

    // A target whose folder is the open folder: its key brings up the
    // warning. Then the help from the Help menu, and the program closed from
    // the File menu by its letters in that language (Datei, Beenden).
    void windowsInTheLocalesLanguage()
    {
        QFETCH(QString, lang);
        QFETCH(QString, warningTitle);
        QFETCH(QString, helpTitle);
        QFETCH(QString, helpTopic);
        QFETCH(QString, fileMenu);
        QFETCH(QString, exitKey);
        skipWithoutLocale(lang);

        QTemporaryDir root(QDir::tempPath() + QStringLiteral("/vornet-language-XXXXXX"));
        QVERIFY(root.isValid());
        const QString pictures = root.filePath(QStringLiteral("Pictures"));
        for (const char *folder : { "home", "config", "runtime", "Pictures" })
            QVERIFY(QDir().mkpath(root.filePath(QLatin1String(folder))));
        QVERIFY(QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(PictureColour);
        QVERIFY(writeImage(pictures + QStringLiteral("/a.jpg"), picture, "jpg"));
        QVERIFY(writeFile(root.filePath(QStringLiteral("config/VORN32.INI")),
            "[Options]\nUse Targets=1\n[Targets]\nTarget 1 Name=Here\nTarget 1 Directory=" + pictures.toUtf8()
                + "\n"));

        ProgramRun run;
        QVERIFY(run.start(QStringLiteral(VORNET_PROGRAM),
            inLocale(programEnvironment(mX.display(), root.path()), lang),
            root.filePath(QStringLiteral("home")), root.filePath(QStringLiteral("vornet.log")),
            { pictures + QStringLiteral("/a.jpg") }));
        const QString window = waitForWindow(MainWindowTitle);
        QVERIFY2(!window.isEmpty(), qPrintable("the main window did not appear; " + run.report() + mX.log()));
        QVERIFY(
            QTest::qWaitFor([&] { return mDesktop.geometry(window).width() == WideWidth; }, StepTimeoutMs));
        const QPoint menuBar(0, mDesktop.geometry(window).height() - ShortHeight);
        const QPoint quiet = QuietSpot + menuBar;
        // The picture named at start is shown, so that its key files it.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const QImage shot = mDesktop.grab(window);
                         const QPoint at = PreviewCentre + menuBar;
                         return shot.valid(at) && closeTo(QColor(shot.pixel(at)), PictureColour);
                     },
                     StepTimeoutMs),
            "a.jpg is not shown");

        QVERIFY(mDesktop.pointAt(window, quiet) && mDesktop.focus(window)
            && mDesktop.keys({ QStringLiteral("1") }));
        const QString box = waitForWindow(QLatin1Char('^') + warningTitle + QLatin1Char('$'));
        QVERIFY2(!box.isEmpty(), qPrintable("no box named " + warningTitle + "; " + run.report()));
        QVERIFY(mDesktop.focus(box) && mDesktop.keys({ QStringLiteral("Return") }));
        QVERIFY2(waitForNoWindow(QLatin1Char('^') + warningTitle + QLatin1Char('$')),
            "Enter did not close the box");
        QVERIFY2(QFile::exists(pictures + QStringLiteral("/a.jpg")), "the refused filing touched a.jpg");

        // Help › Contents is the Help menu's first item, in both languages.
        QVERIFY2(menuOpens(run.pid(), window, quiet, QStringLiteral("alt+h")), "alt+h opened no menu");
        QVERIFY(mDesktop.keys({ QStringLiteral("Return") }));
        const QString help = waitForWindow(QLatin1Char('^') + helpTitle + QLatin1Char('$'));
        QVERIFY2(!help.isEmpty(), qPrintable("no help window named " + helpTitle));
        const QRect helpArea = mDesktop.geometry(help);
        const QStringList helpLines = copiedLines(help, QPoint(helpArea.width() / 2, helpArea.height() / 2),
            { QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c") });
        QVERIFY2(!helpLines.isEmpty() && helpLines.first() == helpTitle,
            qPrintable(helpLines.mid(0, 3).join('|')));
        QVERIFY2(helpLines.contains(helpTopic), qPrintable(helpLines.mid(0, 12).join('|')));
        QVERIFY(mDesktop.keys({ QStringLiteral("Escape") }));
        QVERIFY2(waitForNoWindow(QLatin1Char('^') + helpTitle + QLatin1Char('$')),
            "Escape did not close the help");

        QVERIFY2(menuOpens(run.pid(), window, quiet, fileMenu), qPrintable(fileMenu + " opened no menu"));
        QVERIFY(mDesktop.keys({ exitKey }));
        QVERIFY2(run.waitForExit(), qPrintable(fileMenu + ", " + exitKey + " did not close the program"));
        QVERIFY2(run.exitedCleanly(), qPrintable(run.report()));
    }

    void usageInTheLocalesLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("begins");
        QTest::newRow("German help") << "de_DE.UTF-8" << QStringList { "--help" } << 0
                                     << "Aufruf: vornet [OPTION]... [ORDNER | BILD]\n";
        QTest::newRow("German unknown option") << "de_DE.UTF-8" << QStringList { "--bunt" } << 2
                                               << "vornet: unbekannte Option '--bunt'\nAufruf: vornet";
        QTest::newRow("English help")
            << "C.UTF-8" << QStringList { "--help" } << 0 << QString::fromUtf8(EnglishUsage);
        QTest::newRow("English unknown option")
            << "C.UTF-8" << QStringList { "--bunt" } << 2
            << QStringLiteral("vornet: unknown option '--bunt'\n") + QString::fromUtf8(EnglishUsage);
    }
    // Decided before the application object, without a display.
    void usageInTheLocalesLanguage()
    {
        QFETCH(QString, lang);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, begins);
        skipWithoutLocale(lang);
        QProcess program;
        QProcessEnvironment environment = inLocale(QProcessEnvironment::systemEnvironment(), lang);
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(VORNET_PROGRAM), arguments);
        QVERIFY(program.waitForFinished(StepTimeoutMs));
        QCOMPARE(program.exitCode(), exitCode);
        const QString said = QString::fromUtf8(
            exitCode == 0 ? program.readAllStandardOutput() : program.readAllStandardError());
        QVERIFY2(said.startsWith(begins), qPrintable(said));
        if (lang == QLatin1String("C.UTF-8"))
            QCOMPARE(said, begins);
    }
};
VORNET_TEST(LanguageTest)

#include "tst_language.moc"
