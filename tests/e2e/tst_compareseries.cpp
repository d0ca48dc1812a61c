// SPDX-License-Identifier: MIT
// A series weeded in the compare of the built program, on an X server of the
// test's own: three frames taken within a second (their EXIF capture times
// written in code, two of them blurred) and a picture of another hour. B in
// the large view compares the series; Del takes the two soft frames, one of
// them after Right moved the focus to it; 1 files the sharp one, by move, into
// the target Keep; the large view then shows the picture left. The folders,
// the journal and the totals the program saves at Ctrl+X are checked.
#include "common/BlurFixtures.h"
#include "common/ExifFixtures.h"
#include "common/Fixtures.h"
#include "common/ProgramSession.h"
#include "common/TestRegistry.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vornet::test;

namespace {

const QString MainWindowTitle = QStringLiteral("^Vornet 1\\.25e-32$");
constexpr int ShortHeight = 253;
constexpr QPoint FirstFileRow(40, 127);
constexpr QPoint QuietSpot(160, 215);
// The compare's focus frame and the mark of the sharpest pane.
const QColor FocusColour(255, 196, 0);
const QColor SharpestColour(64, 220, 96);
// The picture of another hour, one flat colour.
const QColor LaterColour(40, 60, 200);

bool closeTo(const QColor &a, const QColor &b, int tolerance = 40)
{
    return a.isValid() && qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// How many pixels of the picture have about that colour.
int pixelsOf(const QImage &shot, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2)
            count += closeTo(QColor(shot.pixel(x, y)), colour, 12);
    }
    return count;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class CompareSeriesTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mRoot { QDir::tempPath() + QStringLiteral("/vornet-series-XXXXXX") };
    QString mPictures, mKeep, mSettings;
    XServer mX;
    Desktop mDesktop;
    ProgramRun mRun;
    QString mWindow;
    int mMenuBarHeight = -1;

    QString path(const char *name) const { return mRoot.filePath(QLatin1String(name)); }

    // The large view: the program's other window, covering the screen.
    QString largeView() const
    {
        const QStringList windows = mDesktop.windowsOf(mRun.pid());
        for (const QString &window : windows) {
            if (window != mWindow && mDesktop.geometry(window).width() > 1000)
                return window;
        }
        return {};
    }
    bool waitForFolder(const QString &folder, const QStringList &names) const
    {
        return QTest::qWaitFor([&] { return entries(folder) == names; }, StepTimeoutMs);
    }
    QString listing(const QString &folder) const
    {
        return folder + QStringLiteral(" holds ") + entries(folder).join(QStringLiteral(", "));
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
        for (const char *folder : { "home", "config", "runtime", "Pictures", "Keep" })
            QVERIFY(QDir().mkpath(path(folder)));
        QVERIFY(
            QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        mPictures = path("Pictures");
        mKeep = path("Keep");
        mSettings = path("config") + QStringLiteral("/VORN32.INI");

        // a and c soft, b sharp; z an hour later.
        const QImage scene = makeDetailScene(QSize(1200, 800));
        const struct
        {
            const char *name;
            double sigma;
            QByteArray taken, subSeconds;
        } frames[] = { { "a.jpg", 3.0, "2024:06:01 10:00:00", "120" }, { "b.jpg", 0.0, "2024:06:01 10:00:00", "480" },
            { "c.jpg", 4.0, "2024:06:01 10:00:00", "910" } };
        for (const auto &frame : frames) {
            const QByteArray bytes = withExif(jpegBytes(gaussianBlurred(scene, frame.sigma), 92),
                exifTimes(frame.taken, frame.subSeconds));
            QVERIFY(writeFile(mPictures + QLatin1Char('/') + QLatin1String(frame.name), bytes));
        }
        QImage later(1200, 800, QImage::Format_RGB32);
        later.fill(LaterColour);
        QVERIFY(writeFile(mPictures + QStringLiteral("/z.jpg"),
            withExif(jpegBytes(later, 92), exifTimes("2024:06:01 11:00:00", "000"))));

        QVERIFY(writeFile(mSettings,
            "[Options]\nUse Targets=1\n[Other]\nCurrent Directory=" + QFile::encodeName(mPictures)
                + "\n[Targets]\nMove Files=1\nTarget 1 Name=Keep\nTarget 1 Directory=" + QFile::encodeName(mKeep)
                + "\n"));

        QString error;
        QVERIFY2(mX.start(xvfb, path("xvfb.log"), &error), qPrintable(error));
        mDesktop.environment = QProcessEnvironment::systemEnvironment();
        mDesktop.environment.insert(QStringLiteral("DISPLAY"), mX.display());
        QVERIFY2(
            QTest::qWaitFor([&] { return !mDesktop.xdo({ QStringLiteral("getdisplaygeometry") }).isNull(); },
                StepTimeoutMs),
            qPrintable(QStringLiteral("the X server takes no clients") + mX.log()));
    }

    void weedsASeriesInTheCompare()
    {
        QVERIFY(mRun.start(QStringLiteral(VORNET_PROGRAM), programEnvironment(mX.display(), mRoot.path()),
            mRoot.path(), path("vornet.log")));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         mWindow = mDesktop.windowNamed(MainWindowTitle);
                         return !mWindow.isEmpty();
                     },
                     StepTimeoutMs),
            qPrintable(QStringLiteral("the main window did not appear; ") + mRun.report() + mX.log()));
        mMenuBarHeight = mDesktop.geometry(mWindow).height() - ShortHeight;
        QVERIFY(mMenuBarHeight > 10 && mMenuBarHeight < 60);

        // a.jpg picked, the large view opened with F11, B on it.
        QVERIFY(mDesktop.click(mWindow, FirstFileRow + QPoint(0, mMenuBarHeight)));
        QVERIFY(mDesktop.pointAt(mWindow, QuietSpot + QPoint(0, mMenuBarHeight)) && mDesktop.focus(mWindow));
        QVERIFY(mDesktop.keys({ QStringLiteral("F11") }));
        QString view;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         view = largeView();
                         return !view.isEmpty();
                     },
                     StepTimeoutMs),
            qPrintable("F11 did not open the large view; " + mRun.report()));
        QVERIFY(mDesktop.keys({ QStringLiteral("b") }));
        // Three panes, the focus drawn, the sharp one marked once every
        // figure is worked out.
        QImage shot;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         shot = mDesktop.grab(view);
                         return pixelsOf(shot, FocusColour) > 100 && pixelsOf(shot, SharpestColour) > 50;
                     },
                     StepTimeoutMs),
            qPrintable("B showed no compare with its sharpest pane marked; " + mRun.report()));
        // The mark is on b's pane, the second of three, at the top right.
        const int markedRight = pixelsOf(shot.copy(shot.width() / 2, 0, shot.width() / 2, shot.height() / 2), SharpestColour);
        QVERIFY2(markedRight > 50, "the sharpest mark is not on the second pane");

        // Del on a (focused), Right to c, Del on it.
        QVERIFY(mDesktop.keys({ QStringLiteral("Delete") }));
        QVERIFY2(waitForFolder(mPictures, { "b.jpg", "c.jpg", "z.jpg" }),
            qPrintable("Del in the compare did not take a.jpg; " + listing(mPictures)));
        QVERIFY(mDesktop.keys({ QStringLiteral("Right"), QStringLiteral("Delete") }));
        QVERIFY2(waitForFolder(mPictures, { "b.jpg", "z.jpg" }),
            qPrintable("Del on the second pane did not take c.jpg; " + listing(mPictures)));
        // 1 files the sharp one, the one pane left.
        QVERIFY(mDesktop.keys({ QStringLiteral("1") }));
        QVERIFY2(waitForFolder(mKeep, { "b.jpg" }), qPrintable("1 did not move b.jpg into Keep; " + listing(mKeep)));
        QVERIFY2(waitForFolder(mPictures, { "z.jpg" }), qPrintable(listing(mPictures)));
        // The compare is over: the large view shows the picture left.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const QImage now = mDesktop.grab(view);
                         return !now.isNull() && closeTo(QColor(now.pixel(now.width() / 2, now.height() / 2)), LaterColour);
                     },
                     StepTimeoutMs),
            "the large view does not show z.jpg after the series was weeded");

        // The journal: two deletes and a move, of the files that went.
        QList<QJsonObject> lines;
        for (const QByteArray &line : readFile(path("state") + QStringLiteral("/vornet/journal.jsonl")).split('\n')) {
            if (!line.isEmpty())
                lines << QJsonDocument::fromJson(line).object();
        }
        QCOMPARE(lines.size(), 3);
        const QString pictures = mPictures + QLatin1Char('/');
        QCOMPARE(lines.at(0).value("action").toString(), QStringLiteral("delete"));
        QCOMPARE(lines.at(0).value("source").toString(), pictures + "a.jpg");
        QCOMPARE(lines.at(1).value("action").toString(), QStringLiteral("delete"));
        QCOMPARE(lines.at(1).value("source").toString(), pictures + "c.jpg");
        QCOMPARE(lines.at(2).value("action").toString(), QStringLiteral("move"));
        QCOMPARE(lines.at(2).value("source").toString(), pictures + "b.jpg");
        QCOMPARE(lines.at(2).value("target").toString(), mKeep + "/b.jpg");

        // Back to the main window, Ctrl+X: the totals are saved.
        QVERIFY(mDesktop.keys({ QStringLiteral("Escape") }));
        QVERIFY(QTest::qWaitFor([&] { return largeView().isEmpty(); }, StepTimeoutMs));
        QVERIFY(mDesktop.pointAt(mWindow, QuietSpot + QPoint(0, mMenuBarHeight)) && mDesktop.focus(mWindow));
        QVERIFY(mDesktop.keys({ QStringLiteral("ctrl+x") }));
        QVERIFY2(mRun.waitForExit() && mRun.exitedCleanly(), qPrintable(mRun.report()));
        const QByteArray settings = readFile(mSettings);
        QVERIFY2(settings.contains("Total Files Deleted=2\n"), settings.constData());
        QVERIFY2(settings.contains("Total Files Transfered=1\n"), settings.constData());
        QCOMPARE(entries(mPictures), QStringList { "z.jpg" });
    }
};

VORNET_TEST(CompareSeriesTest)
#include "tst_compareseries.moc"
