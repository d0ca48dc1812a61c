// SPDX-License-Identifier: MIT
// The compare in the large view, through its keys and the mouse: opening and
// leaving it, panes added and taken away, the focus and the set walking the
// list, Del, 1 and Ctrl+Z on the focused pane, one zoom for all panes, series
// found from EXIF capture times, B and its paging, the sharpness figure and
// its mark, and focus peaking.
#include "MainFormFixture.h"
#include "TrashFixture.h"
#include "common/BlurFixtures.h"
#include "common/ExifFixtures.h"
#include "common/FormatFixtures.h"
#include "common/TestRegistry.h"
#include "imaging/PictureAnalysis.h"
#include "mainwindow/CompareView.h"
#include "mainwindow/SeriesTracker.h"
#include "mainwindow/TLargeView.h"

#include <QApplication>
#include <QScreen>
#include <QJsonObject>
#include <QTest>

using namespace vornet;
using namespace vornet::test;

namespace {

// A picture of the folder: its detail scene (seed) blurred by sigma pixels,
// and the EXIF capture time written into it, none when empty.
struct Shot
{
    const char *name;
    double sigma;
    QByteArray taken;
    QByteArray subSeconds;
    quint32 seed = 7;
};

bool writeShot(const MainFormRig &rig, const Shot &shot)
{
    const QImage scene = gaussianBlurred(makeDetailScene(QSize(900, 600), shot.seed), shot.sigma);
    QByteArray bytes = jpegBytes(scene, 95);
    if (!shot.taken.isEmpty())
        bytes = withExif(bytes, exifTimes(shot.taken, shot.subSeconds));
    const QString path = rig.picture(QLatin1String(shot.name));
    // Without EXIF its modification time counts: far from the others.
    return writeFile(path, bytes)
        && (!shot.taken.isEmpty() || setModifiedTo(path, QDateTime(QDate(2001, 1, 1), QTime(12, 0))));
}

// a, b and c one series (the sharp one first), d without EXIF, e and f a
// series of their own an hour later, g alone.
const Shot Folder[] = {
    { "a.jpg", 0.0, "2024:06:01 10:00:00", "100" },
    { "b.jpg", 2.0, "2024:06:01 10:00:00", "900" },
    { "c.jpg", 4.0, "2024:06:01 10:00:02", "400" },
    { "d.jpg", 0.0, {}, {}, 11 },
    { "e.jpg", 0.0, "2024:06:01 11:00:00", "000", 12 },
    { "f.jpg", 1.0, "2024:06:01 11:00:01", "", 12 },
    { "g.jpg", 0.0, "2024:06:01 12:00:00", "", 13 },
};

TLargeView *largeView(const MainFormRig &rig)
{
    return rig.form()->largeView();
}

CompareView *compare(const MainFormRig &rig)
{
    return largeView(rig)->compare();
}

// Everything the view works out is there: pictures, figures, marks, times.
bool settled(const MainFormRig &rig)
{
    return rig.waitUntilShown()
        && QTest::qWaitFor(
            [&rig] {
                return !compare(rig)->isAnalysing() && largeView(rig)->series().isIdle()
                    && imaging::analysis::isIdle();
            },
            20000)
        && rig.waitUntilShown();
}

// A key to the widget with the focus, once what was shown last is there.
void press(const MainFormRig &rig, int key, Qt::KeyboardModifiers modifiers = {})
{
    settled(rig);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    settled(rig);
}

// The folder written, the window up with that picture picked and the large
// view opened with Enter.
bool openOn(MainFormRig &rig, const QString &picked, const Shot *shots = Folder, int count = 7, bool trash = false)
{
    for (int i = 0; i < count; ++i) {
        if (!writeShot(rig, shots[i]))
            return false;
    }
    rig.start();
    if (!QTest::qWaitForWindowActive(rig.form()) || !rig.waitUntilShown())
        return false;
    if (!rig.select(picked) || (trash && (!turnOnTrash(rig) || !clickRow(rig, picked))))
        return false;
    QTest::keyClick(rig.keyReceiver(), Qt::Key_Return);
    return QTest::qWaitForWindowActive(largeView(rig)) && settled(rig);
}

QStringList panes(const MainFormRig &rig)
{
    QStringList names;
    for (int i = 0; i < compare(rig)->paneCount(); ++i)
        names << QFileInfo(compare(rig)->paneFile(i)).fileName();
    return names;
}

// The compare shows these pictures, the focus on that one, which is the
// main window's selection and the preview's picture.
bool shows(const MainFormRig &rig, const QStringList &names, int focus)
{
    const bool ok = settled(rig) && compare(rig)->isActive() && panes(rig) == names
        && compare(rig)->focusedPane() == focus && rig.selectedName() == names.at(focus)
        && rig.preview()->fileName() == rig.picture(names.at(focus))
        && QApplication::focusWidget() == compare(rig);
    if (!ok)
        qWarning() << "shown" << panes(rig) << "focus" << compare(rig)->focusedPane() << "selected"
                   << rig.selectedName();
    return ok;
}

QStringList keys(const QString &sequence)
{
    return sequence.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

int keyOf(const QString &name, Qt::KeyboardModifiers &modifiers)
{
    modifiers = {};
    static const QHash<QString, int> named { { "C", Qt::Key_C }, { "B", Qt::Key_B }, { "Enter", Qt::Key_Return },
        { "Escape", Qt::Key_Escape }, { "+", Qt::Key_Plus }, { "-", Qt::Key_Minus }, { "Left", Qt::Key_Left },
        { "Right", Qt::Key_Right }, { "Tab", Qt::Key_Tab }, { "Space", Qt::Key_Space },
        { "PgDn", Qt::Key_PageDown }, { "PgUp", Qt::Key_PageUp }, { "Backspace", Qt::Key_Backspace },
        { "Home", Qt::Key_Home }, { "End", Qt::Key_End }, { "Z", Qt::Key_Z }, { "P", Qt::Key_P } };
    if (name == QLatin1String("Shift+Tab")) {
        modifiers = Qt::ShiftModifier;
        return Qt::Key_Backtab;
    }
    return named.value(name);
}

void pressAll(const MainFormRig &rig, const QString &sequence)
{
    for (const QString &name : keys(sequence)) {
        Qt::KeyboardModifiers modifiers;
        press(rig, keyOf(name, modifiers), modifiers);
    }
}

// How many pixels of the grabbed widget, within rect, have the peaking colour.
int peakingPixels(QWidget *widget, const QRect &rect)
{
    const QImage drawn = widget->grab(rect).toImage();
    int marked = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb pixel = drawn.pixel(x, y);
            marked += qRed(pixel) > 240 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
        }
    }
    return marked;
}

} // namespace

class CompareTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // C opens the shown picture and the next; C, Enter and Escape go back
    // to the single picture of the focused pane, and nothing is deleted.
    void opensAndGoesBack_data()
    {
        QTest::addColumn<QString>("back");
        QTest::newRow("C") << "C";
        QTest::newRow("Enter") << "Enter";
        QTest::newRow("Escape") << "Escape";
    }
    void opensAndGoesBack()
    {
        QFETCH(QString, back);
        MainFormRig rig;
        QVERIFY(openOn(rig, QStringLiteral("b.jpg")));
        pressAll(rig, QStringLiteral("C"));
        QVERIFY(shows(rig, { "b.jpg", "c.jpg" }, 0));
        pressAll(rig, QStringLiteral("Right"));
        QVERIFY(shows(rig, { "b.jpg", "c.jpg" }, 1));
        pressAll(rig, back);
        QVERIFY(!compare(rig)->isActive());
        QVERIFY(largeView(rig)->isOpen());
        QCOMPARE(largeView(rig)->fileName(), rig.picture("c.jpg"));
        QCOMPARE(QApplication::focusWidget(), largeView(rig));
        QCOMPARE(rig.filesIn(rig.pics).size(), 7);
        // From the single picture Escape goes back to the main window.
        pressAll(rig, QStringLiteral("Escape"));
        QVERIFY(!largeView(rig)->isOpen());
        QCOMPARE(rig.selectedName(), QStringLiteral("c.jpg"));
        QCOMPARE(rig.filesIn(rig.pics).size(), 7);
    }

    // At the end of the list the compare takes the picture before.
    void opensAtTheEndOfTheList()
    {
        MainFormRig rig;
        QVERIFY(openOn(rig, QStringLiteral("g.jpg")));
        pressAll(rig, QStringLiteral("C"));
        QVERIFY(shows(rig, { "f.jpg", "g.jpg" }, 1));
    }

    // + and - add and take away panes, two to four, laid out to give each
    // landscape picture the most of the screen.
    void addsAndTakesAwayPanes_data()
    {
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QSize>("grid");
        // Two 3:2 pictures side by side on a wide screen, one above the
        // other on a 4:3 one (the offscreen platform's 800 x 600).
        const QSize screen = QGuiApplication::primaryScreen()->size();
        const bool across = qMin(screen.width() / 2.0, screen.height() * 1.5)
            > qMin(screen.width() * 1.0, screen.height() / 2.0 * 1.5);
        const QSize two = across ? QSize(2, 1) : QSize(1, 2);
        QTest::newRow("two") << "C" << QStringList { "a.jpg", "b.jpg" } << two;
        QTest::newRow("three") << "C +" << QStringList { "a.jpg", "b.jpg", "c.jpg" } << QSize(2, 2);
        QTest::newRow("four") << "C + +" << QStringList { "a.jpg", "b.jpg", "c.jpg", "d.jpg" } << QSize(2, 2);
        QTest::newRow("no fifth") << "C + + +" << QStringList { "a.jpg", "b.jpg", "c.jpg", "d.jpg" } << QSize(2, 2);
        QTest::newRow("taken away") << "C + + -" << QStringList { "a.jpg", "b.jpg", "c.jpg" } << QSize(2, 2);
        QTest::newRow("no fewer than two") << "C + - - -" << QStringList { "a.jpg", "b.jpg" } << two;
    }
    void addsAndTakesAwayPanes()
    {
        QFETCH(QString, sequence);
        QFETCH(QStringList, shown);
        QFETCH(QSize, grid);
        MainFormRig rig;
        QVERIFY(openOn(rig, QStringLiteral("a.jpg")));
        pressAll(rig, sequence);
        QVERIFY(shows(rig, shown, 0));
        QCOMPARE(compare(rig)->grid(), grid);
        // The panes share the screen without overlapping.
        for (int i = 0; i < shown.size(); ++i) {
            QVERIFY(compare(rig)->rect().contains(compare(rig)->paneRect(i)));
            for (int j = i + 1; j < shown.size(); ++j)
                QVERIFY(!compare(rig)->paneRect(i).intersects(compare(rig)->paneRect(j)));
        }
    }

    // The focus moves between the panes; Right on the last pane moves the
    // set on by one, Left on the first back, and at the ends nothing moves.
    void focusAndSetWalk_data()
    {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("focus");
        QTest::newRow("Right") << "a.jpg" << "C + Right" << QStringList { "a.jpg", "b.jpg", "c.jpg" } << 1;
        QTest::newRow("Tab") << "a.jpg" << "C + Tab Tab" << QStringList { "a.jpg", "b.jpg", "c.jpg" } << 2;
        QTest::newRow("Tab round") << "a.jpg" << "C Tab Tab" << QStringList { "a.jpg", "b.jpg" } << 0;
        QTest::newRow("Shift+Tab round") << "a.jpg" << "C + Shift+Tab" << QStringList { "a.jpg", "b.jpg", "c.jpg" } << 2;
        QTest::newRow("Right on the last pane") << "a.jpg" << "C Right Right" << QStringList { "b.jpg", "c.jpg" } << 1;
        QTest::newRow("Left on the first pane") << "c.jpg" << "C Left" << QStringList { "b.jpg", "c.jpg" } << 0;
        QTest::newRow("Right at the end") << "f.jpg" << "C Right Right Right" << QStringList { "f.jpg", "g.jpg" } << 1;
        QTest::newRow("Left at the start") << "a.jpg" << "C Left Left" << QStringList { "a.jpg", "b.jpg" } << 0;
        QTest::newRow("Space") << "a.jpg" << "C Space" << QStringList { "b.jpg", "c.jpg" } << 0;
        QTest::newRow("Page Down") << "a.jpg" << "C + PgDn PgDn" << QStringList { "c.jpg", "d.jpg", "e.jpg" } << 0;
        QTest::newRow("Backspace") << "c.jpg" << "C Backspace" << QStringList { "b.jpg", "c.jpg" } << 0;
        QTest::newRow("Page Up") << "c.jpg" << "C PgUp PgUp PgUp" << QStringList { "a.jpg", "b.jpg" } << 0;
        QTest::newRow("End") << "a.jpg" << "C + End" << QStringList { "e.jpg", "f.jpg", "g.jpg" } << 0;
        QTest::newRow("Home") << "d.jpg" << "C Right Home" << QStringList { "a.jpg", "b.jpg" } << 1;
    }
    void focusAndSetWalk()
    {
        QFETCH(QString, picked);
        QFETCH(QString, sequence);
        QFETCH(QStringList, shown);
        QFETCH(int, focus);
        MainFormRig rig;
        QVERIFY(openOn(rig, picked));
        pressAll(rig, sequence);
        QVERIFY(shows(rig, shown, focus));
    }

    // A click on a pane gives it the focus.
    void clickFocusesAPane()
    {
        MainFormRig rig;
        QVERIFY(openOn(rig, QStringLiteral("a.jpg")));
        pressAll(rig, QStringLiteral("C + +"));
        QVERIFY(shows(rig, { "a.jpg", "b.jpg", "c.jpg", "d.jpg" }, 0));
        QTest::mouseClick(compare(rig), Qt::LeftButton, {}, compare(rig)->paneRect(3).center());
        QVERIFY(shows(rig, { "a.jpg", "b.jpg", "c.jpg", "d.jpg" }, 3));
    }

    // Del and 1 act on the focused pane through the main window's own
    // operations: the files, the counters and the journal are as after the
    // same action there. The pane takes the next picture not shown, the
    // focus stays on it, and Ctrl+Z brings the picture back into it.
    void decisionsOnTheFocusedPane_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("Del, to the trash") << int(Qt::Key_Delete) << false << "trash"
                             << QStringList { "a.jpg", "d.jpg", "c.jpg" };
        QTest::newRow("1, filing by move") << int(Qt::Key_1) << true << "move"
                                           << QStringList { "a.jpg", "d.jpg", "c.jpg" };
        QTest::newRow("1, filing by copy") << int(Qt::Key_1) << false << "copy"
                                           << QStringList { "a.jpg", "b.jpg", "c.jpg" };
    }
    void decisionsOnTheFocusedPane()
    {
        QFETCH(int, key);
        QFETCH(bool, moves);
        QFETCH(QString, action);
        QFETCH(QStringList, after);
        MainFormRig rig;
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep", moves);
        QVERIFY(!keep.isEmpty());
        QVERIFY(openOn(rig, QStringLiteral("a.jpg"), Folder, 7, key == Qt::Key_Delete));
        pressAll(rig, QStringLiteral("C + Right"));
        QVERIFY(shows(rig, { "a.jpg", "b.jpg", "c.jpg" }, 1));
        const qint64 size = QFileInfo(rig.picture("b.jpg")).size();
        const bool deleted = key == Qt::Key_Delete;

        press(rig, key);
        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QVERIFY(shows(rig, after, 1));
        QCOMPARE(QFile::exists(rig.picture("b.jpg")), action == QLatin1String("copy"));
        if (deleted)
            QVERIFY(QFile::exists(homeTrash(rig, "files/b.jpg")));
        QCOMPARE(QFile::exists(keep + "/b.jpg"), !deleted);
        const state::LifetimeTotals totals = rig.form()->counters().totals();
        QCOMPARE(totals.TotalFilesDeleted, deleted ? 1 : 0);
        QCOMPARE(totals.TotalFilesTransferred, deleted ? 0 : 1);
        const QList<QJsonObject> journal = journalOf(rig.journalPath);
        QCOMPARE(journal.size(), 1);
        QCOMPARE(journal.first().value("action").toString(), action);
        QCOMPARE(journal.first().value("source").toString(), rig.picture("b.jpg"));
        QCOMPARE(journal.first().value("bytes").toInteger(), size);

        if (action == QLatin1String("copy"))
            return;
        press(rig, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join('\n')));
        QVERIFY(shows(rig, { "a.jpg", "b.jpg", "c.jpg" }, 1));
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 0);
        QCOMPARE(rig.form()->counters().totals().TotalFilesTransferred, 0);
        QCOMPARE(QFile::exists(keep + "/b.jpg"), false);
        QVERIFY(QFile::exists(rig.picture("b.jpg")));
        QCOMPARE(journalOf(rig.journalPath).size(), 2);
    }

    // Inside a series, a pane whose picture went and that no other frame
    // can fill closes; the last pane gone, the single view shows the
    // selection, or the view closes on an empty folder.
    void panesCloseWhenNothingFillsThem_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("then");
        QTest::newRow("pictures after the series") << 7 << "g.jpg";
        QTest::newRow("nothing after it") << 6 << "d.jpg";
    }
    void panesCloseWhenNothingFillsThem()
    {
        QFETCH(int, count);
        QFETCH(QString, then);
        MainFormRig rig;
        QVERIFY(openOn(rig, QStringLiteral("e.jpg"), Folder, count));
        pressAll(rig, QStringLiteral("B"));
        QVERIFY(shows(rig, { "e.jpg", "f.jpg" }, 0));
        press(rig, Qt::Key_Delete);
        QVERIFY(shows(rig, { "f.jpg" }, 0));
        press(rig, Qt::Key_Delete);
        QVERIFY(rig.waitUntilShown());
        QVERIFY(!compare(rig)->isActive());
        QVERIFY(largeView(rig)->isOpen());
        QCOMPARE(largeView(rig)->fileName(), rig.picture(then));
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 2);
        QVERIFY(rig.messages.warnings.isEmpty());
    }

    // One zoom for all panes: Z, a double-click and the wheel zoom every
    // pane to the same relative spot, a drag moves them together, and the
    // full-resolution pictures come for each.
    void zoomsAllPanesTogether_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Z") << "Z";
        QTest::newRow("double-click") << "double-click";
        QTest::newRow("wheel") << "wheel";
    }
    void zoomsAllPanesTogether()
    {
        QFETCH(QString, how);
        MainFormRig rig;
        QVERIFY(openOn(rig, QStringLiteral("a.jpg")));
        pressAll(rig, QStringLiteral("C + +"));
        CompareView *view = compare(rig);
        const QPoint at = view->paneRect(1).center() + QPoint(30, 20);
        QTest::mouseMove(view, at);
        if (how == QLatin1String("Z"))
            press(rig, Qt::Key_Z);
        else if (how == QLatin1String("double-click"))
            QTest::mouseDClick(view, Qt::LeftButton, {}, at);
        else
            sendWheel(view, at, 120 * 4);
        QVERIFY(settled(rig));
        QVERIFY(!view->zoom().fitted);
        QVERIFY(QTest::qWaitFor([view] {
            for (int i = 0; i < view->paneCount(); ++i) {
                if (!view->paneHoldsFullResolution(i))
                    return false;
            }
            return true;
        }, 20000));
        const QPointF centre = view->zoom().centre;
        // Right of and below the middle of the picture, where the mouse was.
        QVERIFY(centre.x() > 0.5 && centre.y() > 0.5);

        QTest::mousePress(view, Qt::LeftButton, {}, at);
        QTest::mouseMove(view, at + QPoint(-60, -40));
        QTest::mouseRelease(view, Qt::LeftButton, {}, at + QPoint(-60, -40));
        QVERIFY(settled(rig));
        QVERIFY(view->zoom().centre.x() > centre.x() && view->zoom().centre.y() > centre.y());
        // The zoom stays across a step of the set.
        const SharedZoom before = view->zoom();
        press(rig, Qt::Key_Space);
        QVERIFY(shows(rig, { "b.jpg", "c.jpg", "d.jpg", "e.jpg" }, 1));
        QVERIFY(!view->zoom().fitted);
        QCOMPARE(view->zoom().scale, before.scale);
        // Z again fits them all.
        press(rig, Qt::Key_Z);
        QVERIFY(view->zoom().fitted);
    }

    // The series come from the capture times written in the files: the
    // single view's bar tells the place in it, B compares it, with B the
    // set stays inside the series.
    void seriesFromCaptureTimes_data()
    {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("series");
        QTest::newRow("first of three") << "a.jpg" << "series 1 of 3";
        QTest::newRow("second of three, 0.8 s later") << "b.jpg" << "series 2 of 3";
        QTest::newRow("third, 1.5 s later") << "c.jpg" << "series 3 of 3";
        QTest::newRow("without EXIF") << "d.jpg" << "";
        QTest::newRow("whole seconds, 1 s apart") << "f.jpg" << "series 2 of 2";
        QTest::newRow("alone") << "g.jpg" << "";
    }
    void seriesFromCaptureTimes()
    {
        QFETCH(QString, picked);
        QFETCH(QString, series);
        MainFormRig rig;
        QVERIFY(openOn(rig, picked));
        QVERIFY(QTest::qWaitFor([&rig, &series] {
            return series.isEmpty() ? largeView(rig)->series().isIdle()
                                    : largeView(rig)->barText().endsWith(series);
        }, 10000));
        QVERIFY2(series.isEmpty() != largeView(rig)->barText().contains(QStringLiteral("series")),
            qPrintable(largeView(rig)->barText()));
        pressAll(rig, QStringLiteral("B"));
        if (series.isEmpty()) {
            QVERIFY(!compare(rig)->isActive());
            return;
        }
        QVERIFY(compare(rig)->inSeries());
        const QStringList frames = picked < QStringLiteral("d") ? QStringList { "a.jpg", "b.jpg", "c.jpg" }
                                                                : QStringList { "e.jpg", "f.jpg" };
        QVERIFY(shows(rig, frames, int(frames.indexOf(picked))));
        // Inside the series Right stops at its last frame, and paging stays.
        pressAll(rig, QStringLiteral("Right Right Right PgDn Space End"));
        QVERIFY(shows(rig, frames, frames.size() - 1));
        // The pane's bar: name, place, the capture time to the millisecond.
        const QString bar = compare(rig)->paneBarText(0);
        QVERIFY2(bar.startsWith(frames.first() + "    " + QString::number(picked < QStringLiteral("d") ? 1 : 5) + " / 7    2024-06-01 1"), qPrintable(bar));
        if (picked < QStringLiteral("d"))
            QVERIFY2(bar.contains(QStringLiteral("2024-06-01 10:00:00.100")), qPrintable(bar));
    }

    // B pages through a series longer than four frames.
    void seriesPages()
    {
        const Shot burst[] = {
            { "s1.jpg", 0.0, "2024:06:01 10:00:00", "0" }, { "s2.jpg", 0.0, "2024:06:01 10:00:00", "5" },
            { "s3.jpg", 0.0, "2024:06:01 10:00:01", "0" }, { "s4.jpg", 0.0, "2024:06:01 10:00:01", "5" },
            { "s5.jpg", 0.0, "2024:06:01 10:00:02", "0" }, { "s6.jpg", 0.0, "2024:06:01 10:00:02", "5" },
            { "z.jpg", 0.0, "2024:06:01 11:00:00", "0" },
        };
        MainFormRig rig;
        QVERIFY(openOn(rig, QStringLiteral("s2.jpg"), burst, 7));
        pressAll(rig, QStringLiteral("B"));
        QVERIFY(shows(rig, { "s1.jpg", "s2.jpg", "s3.jpg", "s4.jpg" }, 1));
        pressAll(rig, QStringLiteral("PgDn"));
        QVERIFY(shows(rig, { "s3.jpg", "s4.jpg", "s5.jpg", "s6.jpg" }, 1));
        pressAll(rig, QStringLiteral("PgDn Right Right Right"));
        QVERIFY(shows(rig, { "s3.jpg", "s4.jpg", "s5.jpg", "s6.jpg" }, 3));
        pressAll(rig, QStringLiteral("PgUp"));
        QVERIFY(shows(rig, { "s1.jpg", "s2.jpg", "s3.jpg", "s4.jpg" }, 3));
        pressAll(rig, QStringLiteral("Backspace Home"));
        QVERIFY(shows(rig, { "s1.jpg", "s2.jpg", "s3.jpg", "s4.jpg" }, 3));
    }

    // The figure ranks the frames in order of their blur, and the sharpest
    // is marked, also after the frames changed panes.
    void sharpnessOrderAndMark_data()
    {
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("B on the blurred frame") << "B" << QStringList { "a.jpg", "b.jpg", "c.jpg" };
        QTest::newRow("the set walked") << "C Right Right" << QStringList { "b.jpg", "c.jpg" };
    }
    void sharpnessOrderAndMark()
    {
        QFETCH(QString, sequence);
        QFETCH(QStringList, shown);
        MainFormRig rig;
        QVERIFY(openOn(rig, QStringLiteral("a.jpg")));
        pressAll(rig, sequence);
        QVERIFY(settled(rig));
        CompareView *view = compare(rig);
        QCOMPARE(panes(rig), shown);
        for (int i = 0; i < view->paneCount(); ++i) {
            QVERIFY(view->paneFigure(i).has_value());
            if (i > 0)
                QVERIFY2(*view->paneFigure(i) < *view->paneFigure(i - 1),
                    qPrintable(QStringLiteral("%1 %2").arg(*view->paneFigure(i)).arg(*view->paneFigure(i - 1))));
            QCOMPARE(view->isSharpest(i), i == 0);
            QCOMPARE(view->paneBarText(i).endsWith(QStringLiteral("sharpest")), i == 0);
            QVERIFY(view->paneBarText(i).contains(QStringLiteral("sharpness ")));
        }
    }

    // P draws the peaking marks in the single view and in every pane, where
    // the picture is sharp; P again takes them away.
    void peakingOnAndOff()
    {
        const Shot tilted[] = { { "t.jpg", 0.0, "2024:06:01 10:00:00", "0" }, { "u.jpg", 3.0, "2024:06:01 10:00:00", "5" } };
        MainFormRig rig;
        QVERIFY(writeFile(rig.picture("t.jpg"),
            jpegBytes(tiltedFocus(makeDetailScene(QSize(900, 600)), 6, 1.5), 95)));
        QVERIFY(writeShot(rig, tilted[1]));
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        QVERIFY(rig.select(QStringLiteral("t.jpg")));
        QTest::keyClick(rig.keyReceiver(), Qt::Key_Return);
        QVERIFY(QTest::qWaitForWindowActive(largeView(rig)) && settled(rig));
        TLargeView *single = largeView(rig);
        const QRect whole = single->rect();
        QCOMPARE(peakingPixels(single, whole), 0);
        pressAll(rig, QStringLiteral("P"));
        QVERIFY(QTest::qWaitFor([single] { single->grab(); return single->peakingShown(); }, 10000));
        // Sharp at the left, blurred more and more towards the right.
        const int left = peakingPixels(single, QRect(0, 0, whole.width() / 3, whole.height()));
        const int right = peakingPixels(single, QRect(whole.width() * 2 / 3, 0, whole.width() / 3, whole.height()));
        QVERIFY2(left > 10 * qMax(1, right), qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));

        pressAll(rig, QStringLiteral("C"));
        CompareView *view = compare(rig);
        QVERIFY(QTest::qWaitFor([view] { return view->panePeakingShown(0) && view->panePeakingShown(1); }, 10000));
        QVERIFY(peakingPixels(view, view->paneRect(0)) > peakingPixels(view, view->paneRect(1)));
        pressAll(rig, QStringLiteral("P"));
        QVERIFY(!view->panePeakingShown(0));
        QCOMPARE(peakingPixels(view, view->rect()), 0);
        pressAll(rig, QStringLiteral("C"));
        QVERIFY(!single->isPeaking());
        QCOMPARE(peakingPixels(single, whole), 0);
    }

    // A picture that cannot be read says so in its pane, has no figure and
    // takes no part in the mark; it is deleted from the compare as any other.
    void damagedPictureInAPane()
    {
        MainFormRig rig;
        QVERIFY(writeShot(rig, Folder[0]));
        QVERIFY(writeShot(rig, Folder[2]));
        QVERIFY(writeFile(rig.picture("b.jpg"), jpegBytes(makeDetailScene(QSize(900, 600)), 95).left(600)));
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()) && rig.select(QStringLiteral("a.jpg")));
        QTest::keyClick(rig.keyReceiver(), Qt::Key_Return);
        QVERIFY(QTest::qWaitForWindowActive(largeView(rig)) && settled(rig));
        pressAll(rig, QStringLiteral("C +"));
        QVERIFY(shows(rig, { "a.jpg", "b.jpg", "c.jpg" }, 0));
        CompareView *view = compare(rig);
        QVERIFY(!view->paneFigure(1).has_value());
        QVERIFY(view->paneFigure(0) && view->paneFigure(2));
        QVERIFY(view->isSharpest(0));
        QVERIFY(view->paneBarText(1).startsWith(QStringLiteral("b.jpg    2 / 3")));
        pressAll(rig, QStringLiteral("Right"));
        press(rig, Qt::Key_Delete);
        QVERIFY(shows(rig, { "a.jpg", "c.jpg" }, 1));
        QVERIFY(!QFile::exists(rig.picture("b.jpg")));
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 1);
    }

private:
    static void sendWheel(QWidget *widget, QPoint at, int delta)
    {
        QWheelEvent wheel(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
    }
};

VORNET_TEST(CompareTest)
#include "tst_compare.moc"
