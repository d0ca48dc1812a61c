// SPDX-License-Identifier: MIT
// RAW+JPEG pairs in the built program, on an X server of the test's own:
// Options › RAW+JPEG as One chosen with the keys, the first pair filed into
// Keep with 1 (moving both of its files), the next pair deleted with Del
// into the trash, and Ctrl+Z bringing that pair back whole. xdotool gives every key and
// click through the X server, as a user's take their path.
#include "common/Fixtures.h"
#include "common/ProgramSession.h"
#include "common/TestRegistry.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vornet::test;

namespace {

const QString MainWindowTitle = QStringLiteral("^Vornet 1\\.25e-32$");
// The main window's client height with Show Statistics off (TMainForm).
constexpr int ShortHeight = 253;
constexpr QPoint FirstFileRow(40, 127);
constexpr QPoint PreviewCentre(249, 123);
constexpr QPoint QuietSpot(160, 215);

const QColor FirstColour(200, 40, 40);
const QColor SecondColour(40, 170, 60);
const QColor LastColour(40, 60, 200);

bool closeTo(const QColor &a, const QColor &b)
{
    constexpr int tolerance = 40;
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

QImage flatPicture(const QColor &colour)
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

class PairsEndToEndTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mRoot { QDir::tempPath() + QStringLiteral("/vornet-e2e-pairs-XXXXXX") };
    QString mPictures, mKeep, mSettings;
    XServer mX;
    Desktop mDesktop;
    std::unique_ptr<ProgramRun> mRun;
    QString mWindow;
    int mMenuBarHeight = -1;
    bool mBroken = false;

    QString listing(const QString &folder) const
    {
        return folder + QStringLiteral(": ") + allEntries(folder).join(QStringLiteral(", "));
    }
    bool waitForFolder(const QString &folder, const QStringList &names) const
    {
        return QTest::qWaitFor([&] { return allEntries(folder) == names; }, StepTimeoutMs);
    }
    QPoint client(const QPoint &p) const { return p + QPoint(0, mMenuBarHeight); }
    bool focusMainWindow() const
    {
        return mDesktop.pointAt(mWindow, client(QuietSpot)) && mDesktop.focus(mWindow);
    }
    bool waitForPreview(const QColor &wanted) const
    {
        return QTest::qWaitFor(
            [&] {
                const QImage shot = mDesktop.grab(mWindow);
                const QPoint at = client(PreviewCentre);
                return shot.valid(at) && closeTo(QColor(shot.pixel(at)), wanted);
            },
            StepTimeoutMs);
    }
    bool waitForPopup(bool open) const
    {
        return QTest::qWaitFor(
            [&] { return (mDesktop.windowsOf(mRun->pid()).size() > 1) == open; }, StepTimeoutMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        mDesktop.xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        mDesktop.import = QStandardPaths::findExecutable(QStringLiteral("import"));
        if (xvfb.isEmpty() || mDesktop.xdotool.isEmpty() || mDesktop.import.isEmpty())
            QSKIP("Xvfb, xdotool or ImageMagick's import is not installed (scripts/deps.sh installs them)");
        QVERIFY(QFileInfo(QStringLiteral(VORNET_PROGRAM)).isExecutable());
        QVERIFY(mRoot.isValid());
        mPictures = mRoot.filePath(QStringLiteral("Pictures"));
        mKeep = mRoot.filePath(QStringLiteral("Keep"));
        mSettings = mRoot.filePath(QStringLiteral("config/VORN32.INI"));
        for (const char *folder : { "home", "config", "Pictures", "Keep", "runtime" })
            QVERIFY(QDir().mkpath(mRoot.filePath(QLatin1String(folder))));
        QVERIFY(QFile::setPermissions(mRoot.filePath(QStringLiteral("runtime")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Two shots of a camera set to RAW+JPEG, and a picture on its own.
        QVERIFY(writeImage(mPictures + QStringLiteral("/IMG_0001.JPG"), flatPicture(FirstColour), "jpg"));
        QVERIFY(writeImage(mPictures + QStringLiteral("/IMG_0002.JPG"), flatPicture(SecondColour), "jpg"));
        QVERIFY(writeImage(mPictures + QStringLiteral("/z.jpg"), flatPicture(LastColour), "jpg"));
        QVERIFY(writeFile(mPictures + QStringLiteral("/IMG_0001.CR3"), randomBytes(30000, 1)));
        QVERIFY(writeFile(mPictures + QStringLiteral("/IMG_0002.CR3"), randomBytes(30000, 2)));
        // The RAW formats are listed only with the extended formats; filing
        // moves, and a delete goes to the trash, where Undo finds it.
        QVERIFY(writeFile(mSettings,
            "[Options]\nUse Targets=1\nExtended File Formats=1\nDelete To Trash=1\n[Other]\nCurrent "
            "Directory="
                + mPictures.toUtf8() + "\n[Targets]\nMove Files=1\nTarget 1 Name=Keep\nTarget 1 Directory="
                + mKeep.toUtf8() + "\n"));

        QString error;
        QVERIFY2(mX.start(xvfb, mRoot.filePath(QStringLiteral("xvfb.log")), &error), qPrintable(error));
        mDesktop.environment = QProcessEnvironment::systemEnvironment();
        mDesktop.environment.insert(QStringLiteral("DISPLAY"), mX.display());
        QVERIFY(QTest::qWaitFor(
            [&] { return !mDesktop.xdo({ QStringLiteral("getdisplaygeometry") }).isNull(); }, StepTimeoutMs));

        mRun = std::make_unique<ProgramRun>();
        QVERIFY(mRun->start(QStringLiteral(VORNET_PROGRAM), programEnvironment(mX.display(), mRoot.path()),
            mRoot.filePath(QStringLiteral("home")), mRoot.filePath(QStringLiteral("vornet.log"))));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         mWindow = mDesktop.windowNamed(MainWindowTitle);
                         return !mWindow.isEmpty();
                     },
                     StepTimeoutMs),
            qPrintable(QStringLiteral("the main window did not appear; ") + mRun->report()));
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

    void theOptionFromTheMenu()
    {
        // RAW+JPEG as One is the sixth item of Options.
        QVERIFY(focusMainWindow());
        QVERIFY(mDesktop.keys({ QStringLiteral("alt+o") }));
        QVERIFY2(waitForPopup(true), "Alt+O did not open the Options menu");
        QVERIFY(mDesktop.keys({ QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
            QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return") }));
        QVERIFY2(waitForPopup(false), "the Options menu did not close");
        // The list holds IMG_0001.JPG, IMG_0002.JPG and z.jpg: the first row is the first pair.
        QVERIFY(mDesktop.click(mWindow, client(FirstFileRow)));
        QVERIFY2(waitForPreview(FirstColour), "the first row is not the first pair's picture");
    }

    void oneFilesAPair()
    {
        QVERIFY(focusMainWindow());
        QVERIFY(mDesktop.keys({ QStringLiteral("1") }));
        QVERIFY2(waitForFolder(mKeep, { "IMG_0001.CR3", "IMG_0001.JPG" }),
            qPrintable("the key 1 did not move the pair into Keep; " + listing(mKeep)));
        QVERIFY2(waitForFolder(mPictures, { "IMG_0002.CR3", "IMG_0002.JPG", "z.jpg" }),
            qPrintable(listing(mPictures)));
        QVERIFY2(waitForPreview(SecondColour), "the next pair is not shown");
    }

    void delDeletesAPairAndCtrlZBringsItBack()
    {
        const QByteArray raw = readFile(mPictures + QStringLiteral("/IMG_0002.CR3"));
        const QByteArray jpeg = readFile(mPictures + QStringLiteral("/IMG_0002.JPG"));
        QVERIFY(focusMainWindow());
        QVERIFY(mDesktop.keys({ QStringLiteral("Delete") }));
        QVERIFY2(waitForFolder(mPictures, { "z.jpg" }),
            qPrintable("Del did not take the pair; " + listing(mPictures)));
        const QString trash = mRoot.filePath(QStringLiteral("data/Trash/files"));
        QVERIFY2(waitForFolder(trash, { "IMG_0002.CR3", "IMG_0002.JPG" }), qPrintable(listing(trash)));
        QVERIFY2(waitForPreview(LastColour), "z.jpg is not shown after the pair");

        QVERIFY(mDesktop.keys({ QStringLiteral("ctrl+z") }));
        QVERIFY2(waitForFolder(mPictures, { "IMG_0002.CR3", "IMG_0002.JPG", "z.jpg" }),
            qPrintable("Ctrl+Z did not bring the pair back; " + listing(mPictures)));
        QCOMPARE(readFile(mPictures + QStringLiteral("/IMG_0002.CR3")), raw);
        QCOMPARE(readFile(mPictures + QStringLiteral("/IMG_0002.JPG")), jpeg);
        QVERIFY2(waitForFolder(trash, {}), qPrintable(listing(trash)));
        QVERIFY2(waitForPreview(SecondColour), "the pair that came back is not shown");
    }

    void theOptionIsSaved()
    {
        QVERIFY(focusMainWindow());
        QVERIFY(mDesktop.keys({ QStringLiteral("ctrl+x") }));
        QVERIFY2(mRun->waitForExit(), "Ctrl+X did not close the program");
        QVERIFY2(mRun->exitedCleanly(), qPrintable(mRun->report()));
        QVERIFY2(readFile(mSettings).contains("\nRAW JPEG As One=1\n"), readFile(mSettings).constData());
    }
};

VORNET_TEST(PairsEndToEndTest)
#include "tst_pairs.moc"
