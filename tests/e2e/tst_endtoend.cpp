// SPDX-License-Identifier: MIT
// A user's session with the built program, on an X server of the test's own:
// the options turned on from the menu, two targets set up in Relocation Setup,
// a picture filed by a click on a target (its sidecar going along), one
// duplicate renamed and one
// overwritten, a picture deleted with Del and one with Escape, a picture
// replaced from outside after it was shown (Escape and a target click then
// act on nothing and show it as it is now), the volume list and a menu closed
// with Escape, a picture filed by its number key, Delete to Trash turned on
// from the menu and a picture trashed with Escape, Ctrl+Z twice (the trashed
// picture and the one filed by its key come back), Ctrl+X, and a second start.
// xdotool gives every key and click through the X server (XTEST), so the
// input takes the path a user's does: focus, popups, shortcuts, modal
// dialogs. Then every file on disk and the settings file are checked.
//
// No window manager runs, so a window has no frame and its X geometry is the
// Qt window's. The test waits only for what it can see (windows, their sizes,
// the colour of the preview, files on disk), with timeouts meant for a
// sanitizer build on a busy machine; a timing is never a result.
#include "common/Fixtures.h"
#include "common/ProgramSession.h"
#include "common/TestRegistry.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace vornet::test;

namespace {

const QString MainWindowTitle = QStringLiteral("^Vornet 1\\.25e-32$");
const QString RelocationSetupTitle = QStringLiteral("^Relocation Setup$");
const QString DuplicateTitle = QStringLiteral("^Duplicate Filename Encountered$");

// The main window's client sizes (TMainForm): narrow/wide by Use Targets,
// short/tall by Show Statistics.
constexpr int NarrowWidth = 354;
constexpr int WideWidth = 523;
constexpr int ShortHeight = 253;
constexpr int TallHeight = 300;

// Where things are, in the main window's client area (the controls'
// geometry in TMainForm) and in the dialogs (which have no menu bar). Two
// clicks on one spot in quick succession are a double-click, so a control
// clicked twice is clicked at two spots well apart.
constexpr QPoint FirstFileRow(40, 127);
constexpr QPoint FirstFileRowAgain(100, 127);
constexpr QPoint VolumeSelector(72, 12);
constexpr QPoint PreviewCentre(249, 123);
constexpr QPoint QuietSpot(160, 215); // the preview's black frame: no control
constexpr QPoint TargetCell1(380, 97);
constexpr QPoint TargetCell1Again(420, 97);
constexpr QPoint TargetCell2(477, 97);
constexpr QPoint SetupCategory1(64, 30);
constexpr QPoint SetupCatDir1(218, 30);
constexpr QPoint SetupCategory2(64, 50);
constexpr QPoint SetupCatDir2(218, 50);
constexpr QPoint SetupMove(90, 128);
constexpr QPoint SetupOk(329, 124);
constexpr QPoint DuplicateDelete(42, 210);
constexpr QPoint DuplicateRename(114, 210);
constexpr QPoint DuplicateOverwrite(230, 210);
constexpr QPoint DuplicateNewName(230, 254);
constexpr QPoint DuplicateRenameOk(153, 284);
constexpr int DuplicateShortHeight = 229;
constexpr int DuplicateTallHeight = 301;

// Every picture in the folder has this length, so that the space totals are
// exact: 2 deleted = 81920 bytes = 0.078125 MB, 3 filed = 122880 bytes =
// 0.1171875 MB (a fourth filing and a third delete are undone).
constexpr qint64 PictureLength = 40960;

struct Picture
{
    const char *name;
    QColor colour;
};

const Picture FolderPictures[] = {
    { "a.jpg", QColor(200, 40, 40) },
    { "b.jpg", QColor(40, 170, 60) },
    { "c.jpg", QColor(40, 60, 200) },
    { "d.jpg", QColor(220, 200, 40) },
    { "e.jpg", QColor(190, 50, 190) },
    { "f.jpg", QColor(40, 190, 200) },
    { "g.jpg", QColor(230, 230, 230) },
};

// What another program writes over f.jpg while its picture is shown.
const QColor FirstReplacement(120, 60, 20);
const QColor SecondReplacement(20, 120, 110);

QColor colourOf(const char *name)
{
    for (const Picture &picture : FolderPictures)
        if (qstrcmp(picture.name, name) == 0)
            return picture.colour;
    return {};
}

bool closeTo(const QColor &a, const QColor &b)
{
    constexpr int tolerance = 40; // JPEG and the preview's scaling move a flat colour a little
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor &c)
{
    return c.isValid() ? QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue())
                       : QStringLiteral("nothing");
}

QImage flatPicture(const QColor &colour)
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The sections and keys of an INI file, as text.
using IniContents = QMap<QString, QMap<QString, QString>>;

IniContents parseIni(const QByteArray &bytes)
{
    IniContents contents;
    QString section;
    for (const QByteArray &raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            contents[section];
        } else if (const qsizetype equals = line.indexOf(QLatin1Char('=')); equals > 0) {
            contents[section][line.left(equals)] = line.mid(equals + 1);
        }
    }
    return contents;
}

QString describe(const QMap<QString, QString> &keys)
{
    QStringList lines;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        lines << it.key() + QLatin1Char('=') + it.value();
    return lines.join(QStringLiteral("; "));
}

} // namespace

class EndToEndTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mRoot { QDir::tempPath() + QStringLiteral("/vornet-e2e-XXXXXX") };
    QString mHome, mConfig, mData, mState, mPictures, mKeep, mFamily, mSettings;
    QMap<QString, QByteArray> mOriginals; // "folder/name" -> bytes as made
    XServer mX;
    Desktop mDesktop;
    std::unique_ptr<ProgramRun> mRun;
    int mRuns = 0;
    QString mWindow;
    int mMenuBarHeight = -1;
    bool mBroken = false;
    QElapsedTimer mSession;

    QString listing(const QString &folder) const
    {
        return folder + QStringLiteral(": ") + allEntries(folder).join(QStringLiteral(", "));
    }
    bool folderHolds(const QString &folder, const QStringList &names) const
    {
        return allEntries(folder) == names;
    }
    // A point of the main window's client area, in the window: the client
    // area lies below the menu bar.
    QPoint client(const QPoint &p) const { return p + QPoint(0, mMenuBarHeight); }
    QSize clientSize() const
    {
        const QRect g = mDesktop.geometry(mWindow);
        return g.isNull() ? QSize() : QSize(g.width(), g.height() - mMenuBarHeight);
    }
    QString clientSizeText() const
    {
        const QSize s = clientSize();
        return QStringLiteral("%1 x %2").arg(s.width()).arg(s.height());
    }

    // The main window takes the keys that follow; the pointer rests where it
    // presses nothing.
    bool focusMainWindow() const
    {
        return mDesktop.pointAt(mWindow, client(QuietSpot)) && mDesktop.focus(mWindow);
    }

    QColor previewColour() const
    {
        const QImage shot = mDesktop.grab(mWindow);
        const QPoint at = client(PreviewCentre);
        return shot.valid(at) ? QColor(shot.pixel(at)) : QColor();
    }
    // Waits until the preview shows the picture: it is selected and decoded.
    bool waitForPreviewOf(const char *name, QString *seen) const
    {
        return waitForPreviewOf(QLatin1String(name), colourOf(name), seen);
    }
    bool waitForPreviewOf(const QString &name, const QColor &wanted, QString *seen) const
    {
        QColor last;
        const bool shown = QTest::qWaitFor(
            [&] {
                last = previewColour();
                return closeTo(last, wanted);
            },
            StepTimeoutMs);
        *seen = QStringLiteral("the preview shows %1, %2 is %3").arg(describe(last), name, describe(wanted));
        return shown;
    }

    bool waitForPopup(bool open) const
    {
        return QTest::qWaitFor(
            [&] { return (mDesktop.windowsOf(mRun->pid()).size() > 1) == open; }, StepTimeoutMs);
    }
    QString waitForWindow(const QString &title) const
    {
        QString window;
        if (!QTest::qWaitFor(
                [&] {
                    window = mDesktop.windowNamed(title);
                    return !window.isEmpty();
                },
                StepTimeoutMs))
            return {};
        return window;
    }
    // The program's windows on the screen, for a message.
    QString shownWindows() const
    {
        QStringList shown;
        for (const QString &window : mDesktop.windowsOf(mRun->pid())) {
            const QRect g = mDesktop.geometry(window);
            shown << QStringLiteral("\"%1\" %2 x %3")
                         .arg(QString::fromUtf8(
                             mDesktop.xdo({ QStringLiteral("getwindowname"), window }).trimmed()))
                         .arg(g.width())
                         .arg(g.height());
        }
        return QStringLiteral("; the program shows ") + shown.join(QStringLiteral(", "));
    }
    // The program's window other than the main one while only the large view
    // is open: it covers the screen.
    QString largeView() const
    {
        const QStringList windows = mDesktop.windowsOf(mRun->pid());
        if (windows.size() != 2)
            return {};
        const QString view = windows.first() == mWindow ? windows.last() : windows.first();
        const QRect g = mDesktop.geometry(view);
        return g.width() > WideWidth && g.height() > TallHeight ? view : QString();
    }
    QColor largeViewColour(const QString &view) const
    {
        const QImage shot = mDesktop.grab(view);
        const QPoint at(shot.width() / 2, shot.height() / 2);
        return shot.valid(at) ? QColor(shot.pixel(at)) : QColor();
    }
    bool waitForLargeViewOf(
        const QString &view, const QColor &wanted, const QString &name, QString *seen) const
    {
        QColor last;
        const bool shown = QTest::qWaitFor(
            [&] {
                last = largeViewColour(view);
                return closeTo(last, wanted);
            },
            StepTimeoutMs);
        *seen
            = QStringLiteral("the large view shows %1, %2 is %3").arg(describe(last), name, describe(wanted));
        return shown;
    }

    bool waitForNoWindow(const QString &title) const
    {
        return QTest::qWaitFor([&] { return mDesktop.windowNamed(title).isEmpty(); }, StepTimeoutMs);
    }
    bool waitForClientSize(const QSize &size) const
    {
        return QTest::qWaitFor([&] { return clientSize() == size; }, StepTimeoutMs);
    }
    bool waitForFolder(const QString &folder, const QStringList &names) const
    {
        return QTest::qWaitFor([&] { return folderHolds(folder, names); }, StepTimeoutMs);
    }
    bool sameBytes(const QString &path, const QString &original) const
    {
        return mOriginals.contains(original) && readFile(path) == mOriginals.value(original);
    }

    // A click on a target that holds a file of the selected picture's name:
    // the duplicate dialog, or nothing when it does not come.
    QString fileIntoDuplicate(const QPoint &cell) const
    {
        if (!mDesktop.click(mWindow, client(cell)))
            return {};
        return waitForWindow(DuplicateTitle);
    }

    // Replaces the text of a dialog's field as a user does: click, select all, type.
    bool fillField(const QString &dialog, const QPoint &at, const QString &text) const
    {
        return mDesktop.click(dialog, at) && mDesktop.keys({ QStringLiteral("ctrl+a") })
            && mDesktop.type(text);
    }

    void startProgram()
    {
        const QProcessEnvironment environment = programEnvironment(mX.display(), mRoot.path());
        mRun = std::make_unique<ProgramRun>();
        ++mRuns;
        const QString log = mRoot.filePath(QStringLiteral("vornet-run%1.log").arg(mRuns));
        QVERIFY2(mRun->start(QStringLiteral(VORNET_PROGRAM), environment, mHome, log), VORNET_PROGRAM);
        mWindow = waitForWindow(MainWindowTitle);
        QVERIFY2(!mWindow.isEmpty(),
            qPrintable(QStringLiteral("the main window did not appear; ") + mRun->report() + mX.log()));
    }

    void closeWithCtrlX()
    {
        QVERIFY(focusMainWindow());
        QVERIFY(mDesktop.keys({ QStringLiteral("ctrl+x") }));
        QVERIFY2(mRun->waitForExit(), "Ctrl+X did not close the program");
        QVERIFY2(mRun->exitedCleanly(), qPrintable(mRun->report()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        mSession.start();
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
        mHome = mRoot.filePath(QStringLiteral("home"));
        mConfig = mRoot.filePath(QStringLiteral("config"));
        mData = mRoot.filePath(QStringLiteral("data"));
        mState = mRoot.filePath(QStringLiteral("state"));
        mPictures = mRoot.filePath(QStringLiteral("Pictures"));
        mKeep = mRoot.filePath(QStringLiteral("Keep"));
        mFamily = mRoot.filePath(QStringLiteral("Family"));
        mSettings = mConfig + QStringLiteral("/VORN32.INI");
        for (const QString &folder : { mHome, mConfig, mPictures, mKeep, mFamily, mRoot.filePath("runtime") })
            QVERIFY2(QDir().mkpath(folder), qPrintable(folder));
        QVERIFY(QFile::setPermissions(mRoot.filePath(QStringLiteral("runtime")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        for (const Picture &picture : FolderPictures) {
            const QString path = mPictures + QLatin1Char('/') + QLatin1String(picture.name);
            QVERIFY2(
                writeImage(path, flatPicture(picture.colour), "jpg", false, PictureLength), qPrintable(path));
            QCOMPARE(QFileInfo(path).size(), PictureLength);
            mOriginals[QStringLiteral("Pictures/") + QLatin1String(picture.name)] = readFile(path);
        }
        // a.jpg has a sidecar of the kind photo tools write.
        const QString sidecar = mPictures + QStringLiteral("/a.jpg.xmp");
        QVERIFY(writeFile(sidecar, "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF/></x:xmpmeta>\n"));
        mOriginals[QStringLiteral("Pictures/a.jpg.xmp")] = readFile(sidecar);
        // Other pictures of the same names wait in the targets.
        const struct
        {
            QString folder, key;
            QColor colour;
        } others[] = { { mKeep + QStringLiteral("/b.jpg"), QStringLiteral("Keep/b.jpg"),
                           QColor(230, 130, 20) },
            { mFamily + QStringLiteral("/c.jpg"), QStringLiteral("Family/c.jpg"), QColor(90, 90, 90) } };
        for (const auto &other : others) {
            QVERIFY2(writeImage(other.folder, flatPicture(other.colour), "jpg"), qPrintable(other.folder));
            mOriginals[other.key] = readFile(other.folder);
            QVERIFY(!mOriginals[other.key].isEmpty());
        }
        QVERIFY(mOriginals[QStringLiteral("Keep/b.jpg")] != mOriginals[QStringLiteral("Pictures/b.jpg")]);
        QVERIFY(mOriginals[QStringLiteral("Family/c.jpg")] != mOriginals[QStringLiteral("Pictures/c.jpg")]);

        // The user's starting folder; everything else is done in the window.
        QVERIFY(writeFile(mSettings, "[Other]\nCurrent Directory=" + mPictures.toUtf8() + "\n"));

        QString error;
        QVERIFY2(mX.start(xvfb, mRoot.filePath(QStringLiteral("xvfb.log")), &error), qPrintable(error));
        mDesktop.environment = QProcessEnvironment::systemEnvironment();
        mDesktop.environment.insert(QStringLiteral("DISPLAY"), mX.display());
        QVERIFY2(
            QTest::qWaitFor([&] { return !mDesktop.xdo({ QStringLiteral("getdisplaygeometry") }).isNull(); },
                StepTimeoutMs),
            qPrintable(QStringLiteral("the X server takes no clients") + mX.log()));
    }

    void init()
    {
        if (mBroken)
            QSKIP("an earlier step failed, and this one goes on from where that one should have left off");
    }

    void cleanup()
    {
        if (!QTest::currentTestFailed())
            return;
        mBroken = true;
        // The screen as the failure left it, for the one who reads the log.
        const QString shot = QDir::current().filePath(
            QStringLiteral("e2e-failure-%1.png").arg(QLatin1String(QTest::currentTestFunction())));
        const QImage screen = mDesktop.grab(QStringLiteral("root"));
        if (!screen.isNull() && screen.save(shot))
            qInfo("the screen at the failure: %s", qPrintable(shot));
    }

    void cleanupTestCase()
    {
        mRun.reset();
        mX.stop();
        qInfo("the session took %.1f s", double(mSession.elapsed()) / 1000.0);
    }

    void startsNarrowAndShort()
    {
        startProgram();
        if (QTest::currentTestFailed())
            return;
        // The window has no frame; its client area is below the menu bar and
        // is 253 high while Show Statistics is off, so the rest is the menu
        // bar's height.
        const QRect geometry = mDesktop.geometry(mWindow);
        mMenuBarHeight = geometry.height() - ShortHeight;
        QVERIFY2(geometry.width() == NarrowWidth && mMenuBarHeight > 10 && mMenuBarHeight < 60,
            qPrintable(QStringLiteral("the first start shows a window of %1 x %2")
                           .arg(geometry.width())
                           .arg(geometry.height())));
    }

    void optionsFromTheMenu()
    {
        // Alt+O opens Options on its first item, Delete On Convert.
        QVERIFY(focusMainWindow());
        QVERIFY(mDesktop.keys({ QStringLiteral("alt+o") }));
        QVERIFY2(waitForPopup(true), "Alt+O did not open the Options menu");
        QVERIFY(mDesktop.keys({ QStringLiteral("Down"), QStringLiteral("Return") }));
        QVERIFY2(waitForClientSize(QSize(NarrowWidth, TallHeight)),
            qPrintable(QStringLiteral("Options > Show Statistics did not make the window tall: ")
                + clientSizeText()));
        QVERIFY2(waitForPopup(false), "the Options menu did not close");

        QVERIFY(focusMainWindow());
        QVERIFY(mDesktop.keys({ QStringLiteral("alt+o") }));
        QVERIFY2(waitForPopup(true), "Alt+O did not open the Options menu");
        QVERIFY(mDesktop.keys({ QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
            QStringLiteral("Return") }));
        QVERIFY2(waitForClientSize(QSize(WideWidth, TallHeight)),
            qPrintable(
                QStringLiteral("Options > Use Targets did not make the window wide: ") + clientSizeText()));
        QVERIFY2(waitForPopup(false), "the Options menu did not close");
    }

    void configureTwoTargets()
    {
        // File opens on Refresh; Configure Targets... is the next item.
        QVERIFY(focusMainWindow());
        QVERIFY(mDesktop.keys({ QStringLiteral("alt+f") }));
        QVERIFY2(waitForPopup(true), "Alt+F did not open the File menu");
        QVERIFY(mDesktop.keys({ QStringLiteral("Down"), QStringLiteral("Return") }));
        const QString setup = waitForWindow(RelocationSetupTitle);
        QVERIFY2(!setup.isEmpty(),
            qPrintable(QStringLiteral("File > Configure Targets... did not open Relocation Setup")
                + shownWindows()));

        QVERIFY(fillField(setup, SetupCategory1, QStringLiteral("Keep")));
        QVERIFY(fillField(setup, SetupCatDir1, mKeep));
        QVERIFY(fillField(setup, SetupCategory2, QStringLiteral("Family")));
        QVERIFY(fillField(setup, SetupCatDir2, mFamily));
        QVERIFY(mDesktop.click(setup, SetupMove));
        QVERIFY(mDesktop.click(setup, SetupOk));
        QVERIFY2(waitForNoWindow(RelocationSetupTitle), "OK did not close Relocation Setup");
    }

    void fileByAClickOnATarget()
    {
        QVERIFY(mDesktop.click(mWindow, client(FirstFileRow)));
        QString seen;
        QVERIFY2(waitForPreviewOf("a.jpg", &seen), qPrintable("a click on the first file: " + seen));
        QVERIFY(mDesktop.click(mWindow, client(TargetCell1)));
        QVERIFY2(QTest::qWaitFor(
                     [&] { return QFileInfo::exists(mKeep + QStringLiteral("/a.jpg")); }, StepTimeoutMs),
            qPrintable("a click on Keep did not move a.jpg there; " + listing(mKeep)));
        QVERIFY2(!QFileInfo::exists(mPictures + QStringLiteral("/a.jpg")), qPrintable(listing(mPictures)));
        QVERIFY2(sameBytes(mKeep + QStringLiteral("/a.jpg"), QStringLiteral("Pictures/a.jpg")),
            "Keep/a.jpg is not the picture that was filed");
        // Moving selects the next picture.
        QVERIFY2(waitForPreviewOf("b.jpg", &seen), qPrintable("after filing a.jpg: " + seen));
    }

    void theSidecarWentWithItsPicture()
    {
        QVERIFY2(waitForFolder(mKeep, { "a.jpg", "a.jpg.xmp", "b.jpg" }),
            qPrintable("a.jpg.xmp did not follow a.jpg into Keep; " + listing(mKeep)));
        QVERIFY2(sameBytes(mKeep + QStringLiteral("/a.jpg.xmp"), QStringLiteral("Pictures/a.jpg.xmp")),
            "Keep/a.jpg.xmp is not the sidecar that was filed");
        QVERIFY2(
            !QFileInfo::exists(mPictures + QStringLiteral("/a.jpg.xmp")), qPrintable(listing(mPictures)));
    }

    void duplicateRenamed()
    {
        // Keep already holds another b.jpg.
        const QString dialog = fileIntoDuplicate(TargetCell1Again);
        QVERIFY2(!dialog.isEmpty(),
            qPrintable("filing b.jpg into Keep brought up no duplicate dialog" + shownWindows()));
        QCOMPARE(mDesktop.geometry(dialog).height(), DuplicateShortHeight);
        QVERIFY(mDesktop.click(dialog, DuplicateRename));
        QVERIFY2(QTest::qWaitFor([&] { return mDesktop.geometry(dialog).height() == DuplicateTallHeight; },
                     StepTimeoutMs),
            "Rename did not show the new name's field");
        QVERIFY(fillField(dialog, DuplicateNewName, QStringLiteral("renamed.jpg")));
        QVERIFY(mDesktop.click(dialog, DuplicateRenameOk));
        QVERIFY2(waitForNoWindow(DuplicateTitle), "the duplicate dialog did not close after Rename");
        QVERIFY2(waitForFolder(mKeep, { "a.jpg", "a.jpg.xmp", "b.jpg", "renamed.jpg" }),
            qPrintable("Rename did not file b.jpg as renamed.jpg; " + listing(mKeep)));
        QVERIFY2(waitForFolder(mPictures, { "c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg" }),
            qPrintable("Rename did not take b.jpg out of the folder; " + listing(mPictures)));
        QVERIFY2(sameBytes(mKeep + QStringLiteral("/renamed.jpg"), QStringLiteral("Pictures/b.jpg")),
            "Keep/renamed.jpg is not the folder's b.jpg");
        QVERIFY2(sameBytes(mKeep + QStringLiteral("/b.jpg"), QStringLiteral("Keep/b.jpg")),
            "Rename changed the b.jpg that was already in Keep");
        QString seen;
        QVERIFY2(waitForPreviewOf("c.jpg", &seen), qPrintable("after renaming b.jpg: " + seen));
    }

    void duplicateOverwritten()
    {
        // Family already holds another c.jpg.
        const QString dialog = fileIntoDuplicate(TargetCell2);
        QVERIFY2(!dialog.isEmpty(),
            qPrintable("filing c.jpg into Family brought up no duplicate dialog" + shownWindows()));
        QVERIFY(mDesktop.click(dialog, DuplicateOverwrite));
        QVERIFY2(waitForNoWindow(DuplicateTitle), "the duplicate dialog did not close after Overwrite");
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return folderHolds(mFamily, { "c.jpg" })
                             && sameBytes(
                                 mFamily + QStringLiteral("/c.jpg"), QStringLiteral("Pictures/c.jpg"));
                     },
                     StepTimeoutMs),
            qPrintable("Overwrite did not put the folder's c.jpg in Family's place; " + listing(mFamily)));
        QVERIFY2(
            waitForFolder(mPictures, { "d.jpg", "e.jpg", "f.jpg", "g.jpg" }), qPrintable(listing(mPictures)));
        QString seen;
        QVERIFY2(waitForPreviewOf("d.jpg", &seen), qPrintable("after overwriting c.jpg: " + seen));
    }

    void delDeletesInTheFileList()
    {
        // A click on the selected d.jpg gives the file list the focus.
        QVERIFY(mDesktop.click(mWindow, client(FirstFileRowAgain)));
        QString seen;
        QVERIFY2(waitForPreviewOf("d.jpg", &seen), qPrintable(seen));
        QVERIFY(mDesktop.pointAt(mWindow, client(QuietSpot)));
        QVERIFY(mDesktop.keys({ QStringLiteral("Delete") }));
        QVERIFY2(waitForFolder(mPictures, { "e.jpg", "f.jpg", "g.jpg" }),
            qPrintable("Del did not delete d.jpg; " + listing(mPictures)));
        QVERIFY2(waitForPreviewOf("e.jpg", &seen), qPrintable("after Del: " + seen));
    }

    void escapeDeletes()
    {
        QVERIFY(focusMainWindow());
        QVERIFY(mDesktop.keys({ QStringLiteral("Escape") }));
        QVERIFY2(waitForFolder(mPictures, { "f.jpg", "g.jpg" }),
            qPrintable("Escape did not delete e.jpg; " + listing(mPictures)));
        QString seen;
        QVERIFY2(waitForPreviewOf("f.jpg", &seen), qPrintable("after Escape: " + seen));
    }

    // Replaces f.jpg as another program does (written elsewhere, renamed
    // over it) while its picture is shown.
    void replaceShownPicture(const QColor &colour, const QString &original)
    {
        const QString written = mRoot.filePath(QStringLiteral("replacement.jpg"));
        // Of the same length as the others, so that the totals stay exact.
        QVERIFY(writeImage(written, flatPicture(colour), "jpg", false, PictureLength));
        mOriginals[original] = readFile(written);
        QVERIFY(!mOriginals[original].isEmpty());
        QCOMPARE(::rename(QFile::encodeName(written).constData(),
                     QFile::encodeName(mPictures + QStringLiteral("/f.jpg")).constData()),
            0);
    }

    void replacedPictureIsShownNotActedOn()
    {
        const QStringList left { "f.jpg", "g.jpg" };

        replaceShownPicture(FirstReplacement, QStringLiteral("Pictures/f.jpg, first replacement"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(focusMainWindow());
        // Escape deletes from anywhere in the main window, as Del does in the file list.
        QVERIFY(mDesktop.keys({ QStringLiteral("Escape") }));
        QString seen;
        QVERIFY2(waitForPreviewOf(QStringLiteral("the first replacement of f.jpg"), FirstReplacement, &seen),
            qPrintable("Escape on a picture replaced after it was shown: " + seen));
        QVERIFY2(folderHolds(mPictures, left),
            qPrintable("Escape deleted a picture that was never shown; " + listing(mPictures)));
        QVERIFY(sameBytes(
            mPictures + QStringLiteral("/f.jpg"), QStringLiteral("Pictures/f.jpg, first replacement")));

        replaceShownPicture(SecondReplacement, QStringLiteral("Pictures/f.jpg, second replacement"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(mDesktop.click(mWindow, client(TargetCell1)));
        QVERIFY2(
            waitForPreviewOf(QStringLiteral("the second replacement of f.jpg"), SecondReplacement, &seen),
            qPrintable("a target click on a picture replaced after it was shown: " + seen));
        QVERIFY2(folderHolds(mPictures, left),
            qPrintable("a target click filed a picture that was never shown; " + listing(mPictures)));
        QVERIFY2(
            folderHolds(mKeep, { "a.jpg", "a.jpg.xmp", "b.jpg", "renamed.jpg" }), qPrintable(listing(mKeep)));
    }

    void escapeThatClosesAPopupDeletesNothing()
    {
        // Each popup opened after an Escape shows that the program has handled
        // that Escape; nothing may be gone then, nor right after the popup closed.
        const QStringList left { "f.jpg", "g.jpg" };
        const auto nothingGone = [&](const char *popup) {
            return QStringLiteral("the Escape that closed %1 deleted a picture; ").arg(QLatin1String(popup))
                + listing(mPictures);
        };
        QVERIFY(mDesktop.click(mWindow, client(VolumeSelector)));
        QVERIFY2(waitForPopup(true), "a click on the volume selector did not open its list");
        QVERIFY(mDesktop.keys({ QStringLiteral("Escape") }));
        QVERIFY2(waitForPopup(false), "Escape did not close the volume list");
        QVERIFY2(folderHolds(mPictures, left), qPrintable(nothingGone("the volume list")));

        QVERIFY(mDesktop.keys({ QStringLiteral("alt+Down") }));
        QVERIFY2(waitForPopup(true),
            qPrintable("Alt+Down on the volume selector did not open its list; " + listing(mPictures)));
        QVERIFY2(folderHolds(mPictures, left), qPrintable(nothingGone("the volume list")));
        QVERIFY(mDesktop.keys({ QStringLiteral("Escape") }));
        QVERIFY2(waitForPopup(false), "Escape did not close the volume list");
        QVERIFY2(folderHolds(mPictures, left), qPrintable(nothingGone("the volume list")));

        QVERIFY(mDesktop.keys({ QStringLiteral("alt+o") }));
        QVERIFY2(
            waitForPopup(true), qPrintable("Alt+O did not open the Options menu; " + listing(mPictures)));
        QVERIFY2(folderHolds(mPictures, left), qPrintable(nothingGone("the volume list")));
        QVERIFY(mDesktop.keys({ QStringLiteral("Escape") }));
        QVERIFY2(waitForPopup(false), "Escape did not close the Options menu");
        QVERIFY2(folderHolds(mPictures, left), qPrintable(nothingGone("the Options menu")));

        QVERIFY(mDesktop.keys({ QStringLiteral("alt+f") }));
        QVERIFY2(waitForPopup(true), qPrintable("Alt+F did not open the File menu; " + listing(mPictures)));
        QVERIFY2(folderHolds(mPictures, left), qPrintable(nothingGone("the Options menu")));
        QVERIFY(mDesktop.keys({ QStringLiteral("Escape") }));
        QVERIFY2(waitForPopup(false), "Escape did not close the File menu");
        QString seen;
        QVERIFY2(waitForPreviewOf(QStringLiteral("f.jpg"), SecondReplacement, &seen),
            qPrintable("after the popups: " + seen));
    }

    void numberKeyFiles()
    {
        // 2 files into the second target, Family, wherever the focus is.
        QVERIFY(focusMainWindow());
        QVERIFY(mDesktop.keys({ QStringLiteral("2") }));
        QVERIFY2(waitForFolder(mFamily, { "c.jpg", "f.jpg" }),
            qPrintable("the key 2 did not move f.jpg into Family; " + listing(mFamily)));
        QVERIFY2(waitForFolder(mPictures, { "g.jpg" }), qPrintable(listing(mPictures)));
        QVERIFY2(sameBytes(mFamily + QStringLiteral("/f.jpg"),
                     QStringLiteral("Pictures/f.jpg, second replacement")),
            "Family/f.jpg is not the picture that was shown");
        QString seen;
        QVERIFY2(waitForPreviewOf("g.jpg", &seen), qPrintable("after filing f.jpg by its key: " + seen));
    }

    void trashFromTheMenu()
    {
        // Delete to Trash is the fifth item of Options.
        QVERIFY(focusMainWindow());
        QVERIFY(mDesktop.keys({ QStringLiteral("alt+o") }));
        QVERIFY2(waitForPopup(true), "Alt+O did not open the Options menu");
        QVERIFY(mDesktop.keys({ QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
            QStringLiteral("Down"), QStringLiteral("Return") }));
        QVERIFY2(waitForPopup(false), "the Options menu did not close");
        QVERIFY(focusMainWindow());
        QVERIFY(mDesktop.keys({ QStringLiteral("Escape") }));
        const QString trash = mData + QStringLiteral("/Trash");
        QVERIFY2(
            waitForFolder(mPictures, {}), qPrintable("Escape did not take g.jpg; " + listing(mPictures)));
        QVERIFY2(folderHolds(trash + QStringLiteral("/files"), { "g.jpg" }),
            qPrintable("g.jpg is not in the trash; " + listing(trash + QStringLiteral("/files"))));
        QVERIFY2(sameBytes(trash + QStringLiteral("/files/g.jpg"), QStringLiteral("Pictures/g.jpg")),
            "the trash's g.jpg is not the picture");
        const QByteArray info = readFile(trash + QStringLiteral("/info/g.jpg.trashinfo"));
        QVERIFY2(info.startsWith("[Trash Info]\nPath=" + mPictures.toUtf8().toPercentEncoding("/")
                     + "/g.jpg\nDeletionDate="),
            info.constData());
    }

    void undoTakesBackTheTrashThenTheMove()
    {
        QVERIFY(focusMainWindow());
        QVERIFY(mDesktop.keys({ QStringLiteral("ctrl+z") }));
        QVERIFY2(waitForFolder(mPictures, { "g.jpg" }),
            qPrintable("Ctrl+Z did not bring g.jpg back from the trash; " + listing(mPictures)));
        QVERIFY2(folderHolds(mData + QStringLiteral("/Trash/files"), {}),
            qPrintable(listing(mData + QStringLiteral("/Trash/files"))));
        QVERIFY2(sameBytes(mPictures + QStringLiteral("/g.jpg"), QStringLiteral("Pictures/g.jpg")),
            "the g.jpg that came back is not the picture");
        QString seen;
        QVERIFY2(waitForPreviewOf("g.jpg", &seen), qPrintable("after undoing the trash: " + seen));

        QVERIFY(mDesktop.keys({ QStringLiteral("ctrl+z") }));
        QVERIFY2(waitForFolder(mPictures, { "f.jpg", "g.jpg" }),
            qPrintable("Ctrl+Z did not bring f.jpg back from Family; " + listing(mPictures)));
        QVERIFY2(folderHolds(mFamily, { "c.jpg" }), qPrintable(listing(mFamily)));
        QVERIFY2(waitForPreviewOf(QStringLiteral("f.jpg"), SecondReplacement, &seen),
            qPrintable("after undoing the move: " + seen));
    }

    // The weeding goes on in the large view: Del there trashes the shown
    // picture (Delete to Trash is on), 2 moves the next one into Family, and
    // the view closes with the folder empty.
    void largeViewDeletesAndFiles()
    {
        QVERIFY(focusMainWindow());
        QVERIFY(mDesktop.keys({ QStringLiteral("F11") }));
        QString view;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         view = largeView();
                         return !view.isEmpty();
                     },
                     StepTimeoutMs),
            qPrintable("F11 did not open the large view" + shownWindows()));
        QString seen;
        QVERIFY2(
            waitForLargeViewOf(view, SecondReplacement, QStringLiteral("f.jpg"), &seen), qPrintable(seen));

        QVERIFY(mDesktop.keys({ QStringLiteral("Delete") }));
        const QString trash = mData + QStringLiteral("/Trash/files");
        QVERIFY2(waitForFolder(mPictures, { "g.jpg" }),
            qPrintable("Del in the large view did not take f.jpg; " + listing(mPictures)));
        QVERIFY2(folderHolds(trash, { "f.jpg" }), qPrintable(listing(trash)));
        QVERIFY2(
            sameBytes(trash + QStringLiteral("/f.jpg"), QStringLiteral("Pictures/f.jpg, second replacement")),
            "the trash's f.jpg is not the picture that was shown");
        QVERIFY2(waitForLargeViewOf(view, colourOf("g.jpg"), QStringLiteral("g.jpg"), &seen),
            qPrintable("after Del: " + seen));

        QVERIFY(mDesktop.keys({ QStringLiteral("2") }));
        QVERIFY2(waitForFolder(mFamily, { "c.jpg", "g.jpg" }),
            qPrintable("the key 2 in the large view did not move g.jpg into Family; " + listing(mFamily)));
        QVERIFY2(folderHolds(mPictures, {}), qPrintable(listing(mPictures)));
        QVERIFY2(sameBytes(mFamily + QStringLiteral("/g.jpg"), QStringLiteral("Pictures/g.jpg")),
            "Family/g.jpg is not the picture that was shown");
        QVERIFY2(QTest::qWaitFor([&] { return mDesktop.windowsOf(mRun->pid()).size() == 1; }, StepTimeoutMs),
            qPrintable("the large view stays open over an empty folder" + shownWindows()));
    }

    void ctrlXCloses()
    {
        closeWithCtrlX();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(folderHolds(mPictures, {}), qPrintable(listing(mPictures)));
    }

    void startsAgainWithTheChoices()
    {
        startProgram();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(waitForClientSize(QSize(WideWidth, TallHeight)),
            qPrintable(
                "the second start does not show Use Targets and Show Statistics: " + clientSizeText()));
        closeWithCtrlX();
    }

    void everyFileOnDisk()
    {
        QVERIFY2(folderHolds(mPictures, {}), qPrintable(listing(mPictures)));
        QVERIFY2(
            folderHolds(mKeep, { "a.jpg", "a.jpg.xmp", "b.jpg", "renamed.jpg" }), qPrintable(listing(mKeep)));
        QVERIFY2(folderHolds(mFamily, { "c.jpg", "g.jpg" }), qPrintable(listing(mFamily)));
        QVERIFY2(folderHolds(mConfig, { "VORN32.INI" }), qPrintable(listing(mConfig)));
        const struct
        {
            QString path, original;
        } expected[] = {
            { mData + QStringLiteral("/Trash/files/f.jpg"),
                QStringLiteral("Pictures/f.jpg, second replacement") },
            { mFamily + QStringLiteral("/g.jpg"), QStringLiteral("Pictures/g.jpg") },
            { mKeep + QStringLiteral("/a.jpg"), QStringLiteral("Pictures/a.jpg") },
            { mKeep + QStringLiteral("/a.jpg.xmp"), QStringLiteral("Pictures/a.jpg.xmp") },
            { mKeep + QStringLiteral("/b.jpg"), QStringLiteral("Keep/b.jpg") },
            { mKeep + QStringLiteral("/renamed.jpg"), QStringLiteral("Pictures/b.jpg") },
            { mFamily + QStringLiteral("/c.jpg"), QStringLiteral("Pictures/c.jpg") },
        };
        for (const auto &file : expected)
            QVERIFY2(sameBytes(file.path, file.original),
                qPrintable(QStringLiteral("%1 is not %2 as it was made").arg(file.path, file.original)));
    }

    void settingsFile()
    {
        const IniContents ini = parseIni(readFile(mSettings));
        const QMap<QString, QString> options { { "Delete On Convert", "0" }, { "Show Statistics", "1" },
            { "Use Targets", "1" }, { "Extended File Formats", "0" }, { "Delete To Trash", "1" } };
        QVERIFY2(ini.value(QStringLiteral("Options")) == options,
            qPrintable("[Options] " + describe(ini.value(QStringLiteral("Options")))));
        const QMap<QString, QString> targets { { "Move Files", "1" }, { "Target 1 Name", "Keep" },
            { "Target 1 Directory", mKeep }, { "Target 2 Name", "Family" }, { "Target 2 Directory", mFamily },
            { "Target 3 Name", "None" }, { "Target 3 Directory", "Undefined" }, { "Target 4 Name", "None" },
            { "Target 4 Directory", "Undefined" } };
        QVERIFY2(ini.value(QStringLiteral("Targets")) == targets,
            qPrintable("[Targets] " + describe(ini.value(QStringLiteral("Targets")))));
        const QMap<QString, QString> statistics { { "Total Files Deleted", "3" },
            { "Total Space Deleted", "0.1171875" }, { "Total Files Transfered", "4" },
            { "Total Space Transfered", "0.15625" } };
        QVERIFY2(ini.value(QStringLiteral("Statistics")) == statistics,
            qPrintable("[Statistics] " + describe(ini.value(QStringLiteral("Statistics")))));
        QCOMPARE(ini.value(QStringLiteral("Other")).value(QStringLiteral("Current Directory")), mPictures);
    }

    // Every change, in order, in the journal.
    void journal()
    {
        QStringList actions;
        for (const QByteArray &line :
            readFile(mState + QStringLiteral("/vornet/journal.jsonl")).split('\n')) {
            const qsizetype at = line.indexOf("\"action\":\"");
            if (at >= 0)
                actions << QString::fromUtf8(line.mid(at + 10, line.indexOf('"', at + 10) - at - 10));
        }
        QCOMPARE(actions,
            QStringList({ "move", "move", "rename", "overwrite", "delete", "delete", "move", "trash",
                "undo trash", "undo move", "trash", "move" }));
    }
};

// Without a window manager nothing gives the keyboard back when a window
// closes: X moves its focus to the root window and sends the keys to the
// window under the pointer. After each box and dialog (a message box, the
// duplicate dialog, the About box, the help window) the main window must be
// the active window again, its shortcuts (F5, Ctrl+Z, 1 to 4) working, with
// no click or focus given by the test; and while it is not active, Escape,
// Del and 1 given to it act on nothing.
class KeysInTheActiveWindowTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mRoot { QDir::tempPath() + QStringLiteral("/vornet-keys-XXXXXX") };
    QString mPictures, mKeep;
    XServer mX;
    Desktop mDesktop;
    std::unique_ptr<ProgramRun> mRun;
    QString mWindow;
    int mMenuBarHeight = -1;
    bool mBroken = false;

    QPoint client(const QPoint &p) const { return p + QPoint(0, mMenuBarHeight); }
    QString listing(const QString &folder) const
    {
        return folder + QStringLiteral(": ") + allEntries(folder).join(QStringLiteral(", "));
    }
    bool waitForFolder(const QString &folder, const QStringList &names) const
    {
        return QTest::qWaitFor([&] { return allEntries(folder) == names; }, StepTimeoutMs);
    }
    // Both folders as they should be, waited for; a message when they are not.
    QString waitForFolders(const QStringList &pictures, const QStringList &keep) const
    {
        if (waitForFolder(mPictures, pictures) && waitForFolder(mKeep, keep))
            return {};
        return listing(mPictures) + QStringLiteral("; ") + listing(mKeep);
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
    bool waitForPreview(const QColor &wanted, QString *seen) const
    {
        QColor last;
        const bool shown = QTest::qWaitFor(
            [&] {
                const QImage shot = mDesktop.grab(mWindow);
                const QPoint at = client(PreviewCentre);
                last = shot.valid(at) ? QColor(shot.pixel(at)) : QColor();
                return closeTo(last, wanted);
            },
            StepTimeoutMs);
        *seen = QStringLiteral("the preview shows %1, not %2").arg(describe(last), describe(wanted));
        return shown;
    }
    // The X server sends the keys to the main window: it has the keyboard
    // focus. Keys pressed after that reach the program after its word that
    // the window is active.
    bool waitForKeyboardIn(const QString &window) const
    {
        return QTest::qWaitFor(
            [&] {
                return QString::fromLatin1(mDesktop.xdo({ QStringLiteral("getwindowfocus") }).trimmed())
                    == window;
            },
            StepTimeoutMs);
    }
    bool waitForKeyboardInMainWindow() const { return waitForKeyboardIn(mWindow); }
    // The file list as drawn: its selected row looks different in a window
    // that is not active.
    QImage fileList() const
    {
        return mDesktop.grab(mWindow).copy(QRect(client(QPoint(0, 120)), QSize(145, 129)));
    }
    bool keys(const QStringList &names) const
    {
        return mDesktop.pointAt(mWindow, client(QuietSpot)) && mDesktop.keys(names);
    }
    // Opens a menu of the main window by its letter and chooses its item
    // that many steps below the first.
    bool chooseFromMenu(const QString &altLetter, int stepsDown) const
    {
        if (!keys({ altLetter }))
            return false;
        if (!QTest::qWaitFor([&] { return mDesktop.windowsOf(mRun->pid()).size() > 1; }, StepTimeoutMs))
            return false;
        QStringList names(stepsDown, QStringLiteral("Down"));
        return mDesktop.keys(names << QStringLiteral("Return"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        mDesktop.xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        mDesktop.import = QStandardPaths::findExecutable(QStringLiteral("import"));
        if (xvfb.isEmpty() || mDesktop.xdotool.isEmpty() || mDesktop.import.isEmpty())
            QSKIP("Xvfb, xdotool or ImageMagick's import is not installed (scripts/deps.sh installs them)");
        QVERIFY(mRoot.isValid());
        mPictures = mRoot.filePath(QStringLiteral("Pictures"));
        mKeep = mRoot.filePath(QStringLiteral("Keep"));
        for (const char *folder : { "home", "config", "runtime", "Pictures", "Keep" })
            QVERIFY(QDir().mkpath(mRoot.filePath(QLatin1String(folder))));
        QVERIFY(QFile::setPermissions(mRoot.filePath(QStringLiteral("runtime")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        for (const Picture &picture : FolderPictures)
            QVERIFY(writeImage(mPictures + QLatin1Char('/') + QLatin1String(picture.name),
                flatPicture(picture.colour), "jpg"));
        // Another b.jpg waits in Keep, for the duplicate dialog.
        QVERIFY(writeImage(mKeep + QStringLiteral("/b.jpg"), flatPicture(QColor(230, 130, 20)), "jpg"));
        // Use Targets on, filing moves into target 1, Keep.
        QVERIFY(writeFile(mRoot.filePath(QStringLiteral("config/VORN32.INI")),
            "[Options]\nUse Targets=1\n[Other]\nCurrent Directory=" + mPictures.toUtf8()
                + "\n[Targets]\nMove Files=1\nTarget 1 Name=Keep\nTarget 1 Directory=" + mKeep.toUtf8()
                + "\n"));

        QString error;
        QVERIFY2(mX.start(xvfb, mRoot.filePath(QStringLiteral("xvfb.log")), &error), qPrintable(error));
        mDesktop.environment = QProcessEnvironment::systemEnvironment();
        mDesktop.environment.insert(QStringLiteral("DISPLAY"), mX.display());
        QVERIFY2(
            QTest::qWaitFor([&] { return !mDesktop.xdo({ QStringLiteral("getdisplaygeometry") }).isNull(); },
                StepTimeoutMs),
            qPrintable(QStringLiteral("the X server takes no clients") + mX.log()));
        mRun = std::make_unique<ProgramRun>();
        QVERIFY(mRun->start(QStringLiteral(VORNET_PROGRAM), programEnvironment(mX.display(), mRoot.path()),
            mRoot.filePath(QStringLiteral("home")), mRoot.filePath(QStringLiteral("vornet.log"))));
        mWindow = waitForWindow(MainWindowTitle);
        QVERIFY2(!mWindow.isEmpty(), qPrintable("the main window did not appear; " + mRun->report()));
        // Wide (Use Targets) and short (no statistics): the rest is the menu bar.
        QVERIFY(
            QTest::qWaitFor([&] { return mDesktop.geometry(mWindow).width() == WideWidth; }, StepTimeoutMs));
        mMenuBarHeight = mDesktop.geometry(mWindow).height() - ShortHeight;
        QVERIFY(mMenuBarHeight > 10 && mMenuBarHeight < 60);
    }

    void init()
    {
        if (mBroken)
            QSKIP("an earlier step failed, and this one goes on from where that one should have left off");
    }
    void cleanup()
    {
        if (QTest::currentTestFailed())
            mBroken = true;
    }
    void cleanupTestCase()
    {
        mRun.reset();
        mX.stop();
    }

    void afterAMessageBox()
    {
        // A click on a.jpg, and 1 moves it into Keep.
        QVERIFY(mDesktop.click(mWindow, client(FirstFileRow)));
        QString seen;
        QVERIFY2(waitForPreview(colourOf("a.jpg"), &seen), qPrintable(seen));
        QVERIFY(keys({ QStringLiteral("1") }));
        QString wrong
            = waitForFolders({ "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg" }, { "a.jpg", "b.jpg" });
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // Keys given before the next picture shows are dropped; a user looks first.
        QVERIFY2(waitForPreview(colourOf("b.jpg"), &seen), qPrintable(seen));
        // Another program takes the name: Undo is refused in a message box,
        // which Enter closes.
        QVERIFY(writeFile(mPictures + QStringLiteral("/a.jpg"), "another a"));
        QVERIFY(keys({ QStringLiteral("ctrl+z") }));
        QVERIFY2(!waitForWindow(QStringLiteral("^Warning$")).isEmpty(), "the refused Undo showed no box");
        QVERIFY(mDesktop.keys({ QStringLiteral("Return") }));
        QVERIFY2(waitForNoWindow(QStringLiteral("^Warning$")), "Enter did not close the box");
        QVERIFY2(
            waitForKeyboardInMainWindow(), "the main window did not get the keyboard back after the box");
        QVERIFY(QFile::remove(mPictures + QStringLiteral("/a.jpg")));

        // From here on no click and no focus from the test: the keys go
        // where the program left them.
        QVERIFY(keys({ QStringLiteral("ctrl+z") }));
        wrong
            = waitForFolders({ "a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg" }, { "b.jpg" });
        QVERIFY2(wrong.isEmpty(), qPrintable("Ctrl+Z after a message box: " + wrong));
        QVERIFY2(waitForPreview(colourOf("a.jpg"), &seen), qPrintable(seen));
        QVERIFY(keys({ QStringLiteral("1") }));
        wrong
            = waitForFolders({ "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg" }, { "a.jpg", "b.jpg" });
        QVERIFY2(wrong.isEmpty(), qPrintable("1 after a message box: " + wrong));
        QVERIFY2(waitForPreview(colourOf("b.jpg"), &seen), qPrintable(seen));
        // F5 reads the list again, which leaves nothing selected.
        QVERIFY(keys({ QStringLiteral("F5") }));
        QVERIFY2(waitForPreview(Qt::black, &seen), qPrintable("F5 after a message box: " + seen));
    }

    void afterTheDuplicateDialog()
    {
        QVERIFY(mDesktop.click(mWindow, client(FirstFileRow)));
        QString seen;
        QVERIFY2(waitForPreview(colourOf("b.jpg"), &seen), qPrintable(seen));
        QVERIFY(keys({ QStringLiteral("1") }));
        const QString dialog = waitForWindow(DuplicateTitle);
        QVERIFY2(!dialog.isEmpty(), "filing b.jpg into Keep showed no duplicate dialog");
        // Its Delete deletes the incoming b.jpg.
        QVERIFY(mDesktop.click(dialog, DuplicateDelete));
        QVERIFY2(waitForNoWindow(DuplicateTitle), "Delete did not close the duplicate dialog");
        QVERIFY2(waitForKeyboardInMainWindow(),
            "the main window did not get the keyboard back after the duplicate dialog");
        QString wrong = waitForFolders({ "c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg" }, { "a.jpg", "b.jpg" });
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY2(waitForPreview(colourOf("c.jpg"), &seen), qPrintable(seen));

        QVERIFY(keys({ QStringLiteral("1") }));
        wrong = waitForFolders({ "d.jpg", "e.jpg", "f.jpg", "g.jpg" }, { "a.jpg", "b.jpg", "c.jpg" });
        QVERIFY2(wrong.isEmpty(), qPrintable("1 after the duplicate dialog: " + wrong));
        QVERIFY(keys({ QStringLiteral("ctrl+z") }));
        wrong = waitForFolders({ "c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg" }, { "a.jpg", "b.jpg" });
        QVERIFY2(wrong.isEmpty(), qPrintable("Ctrl+Z after the duplicate dialog: " + wrong));
        QVERIFY2(waitForPreview(colourOf("c.jpg"), &seen), qPrintable(seen));
    }

    void keysReachingAWindowThatIsNotActiveDoNothing()
    {
        // The keyboard on the root window, the pointer over the main window:
        // X gives the keys to the main window, which is not active.
        QVERIFY(mDesktop.pointAt(mWindow, client(QuietSpot)));
        const QImage active = fileList();
        const QByteArray root = mDesktop.xdo({ QStringLiteral("search"), QStringLiteral("--maxdepth"),
            QStringLiteral("0"), QStringLiteral("--name"), QString() });
        QVERIFY(!root.trimmed().isEmpty());
        QVERIFY(mDesktop.focus(QString::fromLatin1(root.trimmed())));
        QVERIFY2(QTest::qWaitFor([&] { return fileList() != active; }, StepTimeoutMs),
            "the main window still looks active");
        QVERIFY(keys({ QStringLiteral("Escape"), QStringLiteral("Delete"), QStringLiteral("1") }));

        // A click makes it active again (drawn as before, unless a key above
        // took c.jpg); its Escape deletes c.jpg, the one picture gone if the
        // keys before acted on nothing.
        QVERIFY(mDesktop.click(mWindow, client(FirstFileRowAgain)));
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return fileList() == active || !QFile::exists(mPictures + QStringLiteral("/c.jpg")); },
                StepTimeoutMs),
            "a click did not make the main window active");
        QVERIFY(keys({ QStringLiteral("Escape") }));
        const QString wrong = waitForFolders({ "d.jpg", "e.jpg", "f.jpg", "g.jpg" }, { "a.jpg", "b.jpg" });
        QVERIFY2(
            wrong.isEmpty(), qPrintable("a key given to the window that was not active acted: " + wrong));
        QString seen;
        QVERIFY2(waitForPreview(colourOf("d.jpg"), &seen), qPrintable(seen));
    }

    void afterTheAboutBox()
    {
        // Help > About... is the item after Contents; Enter closes it.
        QVERIFY(chooseFromMenu(QStringLiteral("alt+h"), 1));
        const QString about = waitForWindow(QStringLiteral("^About Box$"));
        QVERIFY2(!about.isEmpty(), "Help > About... showed no box");
        QVERIFY2(waitForKeyboardIn(about), "the About box did not get the keyboard");
        QVERIFY(mDesktop.keys({ QStringLiteral("Return") }));
        QVERIFY2(waitForNoWindow(QStringLiteral("^About Box$")), "Enter did not close the About box");
        QVERIFY2(waitForKeyboardInMainWindow(),
            "the main window did not get the keyboard back after the About box");

        QVERIFY(keys({ QStringLiteral("1") }));
        QString wrong = waitForFolders({ "e.jpg", "f.jpg", "g.jpg" }, { "a.jpg", "b.jpg", "d.jpg" });
        QVERIFY2(wrong.isEmpty(), qPrintable("1 after the About box: " + wrong));
        QString seen;
        QVERIFY2(waitForPreview(colourOf("e.jpg"), &seen), qPrintable(seen));
        QVERIFY(keys({ QStringLiteral("Escape") }));
        wrong = waitForFolders({ "f.jpg", "g.jpg" }, { "a.jpg", "b.jpg", "d.jpg" });
        QVERIFY2(wrong.isEmpty(), qPrintable("Escape after the About box: " + wrong));
        QVERIFY2(waitForPreview(colourOf("f.jpg"), &seen), qPrintable(seen));
    }

    void afterTheHelpWindow()
    {
        // Help > Contents opens the help window; Escape closes it.
        QVERIFY(chooseFromMenu(QStringLiteral("alt+h"), 0));
        const QString help = waitForWindow(QStringLiteral("^Vornet Help$"));
        QVERIFY2(!help.isEmpty(), "Help > Contents showed no help");
        // A window is mapped before it takes the keyboard; a key sent in
        // between goes to the window that had it.
        QVERIFY2(waitForKeyboardIn(help), "the help window did not get the keyboard");
        QVERIFY(mDesktop.keys({ QStringLiteral("Escape") }));
        QVERIFY2(waitForNoWindow(QStringLiteral("^Vornet Help$")), "Escape did not close the help window");
        QVERIFY2(waitForKeyboardInMainWindow(),
            "the main window did not get the keyboard back after the help window");

        QVERIFY(keys({ QStringLiteral("1") }));
        QString wrong = waitForFolders({ "g.jpg" }, { "a.jpg", "b.jpg", "d.jpg", "f.jpg" });
        QVERIFY2(wrong.isEmpty(), qPrintable("1 after the help window: " + wrong));
        QVERIFY(keys({ QStringLiteral("ctrl+z") }));
        wrong = waitForFolders({ "f.jpg", "g.jpg" }, { "a.jpg", "b.jpg", "d.jpg" });
        QVERIFY2(wrong.isEmpty(), qPrintable("Ctrl+Z after the help window: " + wrong));
        QVERIFY(keys({ QStringLiteral("ctrl+x") }));
        QVERIFY2(mRun->waitForExit(), "Ctrl+X did not close the program");
        QVERIFY2(mRun->exitedCleanly(), qPrintable(mRun->report()));
    }
};

VORNET_TEST(EndToEndTest)
VORNET_TEST(KeysInTheActiveWindowTest)
#include "tst_endtoend.moc"
