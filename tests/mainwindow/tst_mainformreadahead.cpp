// SPDX-License-Identifier: MIT
#include "MainFormFixture.h"

#include "common/HeldDecodes.h"
#include "common/LoadWaits.h"
#include "common/TestRegistry.h"
#include "controls/DirectoryListBox.h"
#include "controls/DriveComboBox.h"
#include "controls/Gauge.h"
#include "controls/ImageView.h"
#include "controls/StringGrid.h"
#include "imaging/ImageLoader.h"
#include "imaging/PreviewCache.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <vector>

using namespace vornet;
using namespace vornet::test;

namespace {

// Everything the busy state shows: the gauge appearing, controls disabled.
void watchBusyState(WidgetChanges &changes, const MainFormRig &rig)
{
    changes.watch({ rig.control<QWidget>("DirectoryListBox1"), rig.control<QWidget>("DriveComboBox1"),
        rig.grid(), rig.control<QWidget>("Delete"), rig.list(), rig.control<QWidget>("Gauge1") });
}

// Upper limit for the read-ahead to finish, 20 seconds; a false result from waitForIdle fails the
// check.
constexpr int kIdleTimeoutMs = 20000;

} // namespace

// The main window with read-ahead: a decision shows the next picture at once
// when it was read ahead, and behaves as before when it was not.
class MainFormReadAheadTest : public QObject
{
    Q_OBJECT

private:
    static void waitForReadAhead(MainFormRig &rig)
    {
        imaging::PreviewCache *cache = rig.preview()->previewCache();
        QVERIFY(cache);
        QTRY_VERIFY_WITH_TIMEOUT(cache->isIdle(), kIdleTimeoutMs);
    }

    // What the window hears of the decodings' progress.
    LoadProgress gReports;

private Q_SLOTS:
    // Qt Test runs this before each data row, so reports from an earlier row cannot satisfy or
    // spoil a check.
    void init() { gReports.clear(); }

    void decisionShowsTheReadAheadPictureAtOnce_data()
    {
        QTest::addColumn<bool>("byMove");
        QTest::newRow("Del") << false;
        QTest::newRow("filed by move") << true;
    }
    void decisionShowsTheReadAheadPictureAtOnce()
    {
        QFETCH(bool, byMove);
        MainFormRig rig;
        const QString target = rig.withOneTarget(QStringLiteral("target"), "One");
        QVERIFY(!target.isEmpty());
        QVERIFY(writeImage(rig.picture("a.jpg"), makeTestImage(800, 600, 1), "jpg"));
        QVERIFY(writeImage(rig.picture("b.jpg"), makeTestImage(600, 800, 2), "jpg", true, 327680));
        QVERIFY(writeImage(rig.picture("c.jpg"), makeTestImage(640, 480, 3), "jpg"));
        rig.start();
        TMainForm *form = rig.form();
        form->targets().setMoveFiles(byMove);

        // The first picture was not read ahead: it decodes with the busy state.
        WidgetChanges first;
        watchBusyState(first, rig);
        QVERIFY(rig.select("a.jpg"));
        QVERIFY(!rig.preview()->shownFromReadAhead());
        QVERIFY(!gReports.empty());
        QCOMPARE(gReports.back(), 100);
        QVERIFY(first.seen.contains(QStringLiteral("Gauge1 shown")));
        QVERIFY(first.seen.contains(QStringLiteral("Delete-")));
        QVERIFY(!form->isBusy());

        waitForReadAhead(rig);
        gReports.clear();
        WidgetChanges next;
        watchBusyState(next, rig);
        rig.list()->setFocus();
        if (byMove) {
            rig.clickTarget(0);
            QCOMPARE(rig.filesIn(target), QStringList { "a.jpg" });
        } else {
            QTest::keyClick(rig.list(), Qt::Key_Delete);
        }
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "b.jpg", "c.jpg" }));
        QCOMPARE(rig.selectedName(), QStringLiteral("b.jpg"));
        QVERIFY(rig.preview()->shownFromReadAhead());
        QVERIFY(gReports.empty());
        QCOMPARE(next.seen, QStringList());
        QCOMPARE(rig.preview()->info(), (imaging::ImageInfo { 600, 800, 327680 }));
        QCOMPARE(rig.label("Label2")->text(), QStringLiteral("Image size        : 320 k"));
        QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: 600 x 800"));
        QCOMPARE(rig.preview()->picture().size(), QSize(141, 188));
    }

    void pressQueuedWithTheDecisionDoesNotActOnTheNextPicture_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("Del, Del") << false;
        QTest::newRow("Del, Delete button") << true;
    }
    void pressQueuedWithTheDecisionDoesNotActOnTheNextPicture()
    {
        QFETCH(bool, byButton);
        MainFormRig rig;
        for (const char *name : { "a.jpg", "b.jpg", "c.jpg" })
            QVERIFY(writeImage(rig.picture(name), makeTestImage(400, 300), "jpg"));
        rig.start();
        QVERIFY(rig.select("a.jpg"));
        waitForReadAhead(rig);
        rig.list()->setFocus();
        // The second press was made before b could be seen.
        QApplication::postEvent(rig.list(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier));
        if (byButton) {
            auto *button = rig.control<QPushButton>("Delete");
            const QPointF centre = QRectF(button->rect()).center();
            const QPointF global = button->mapToGlobal(centre);
            for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease })
                QApplication::postEvent(button,
                    new QMouseEvent(type, centre, centre, global, Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
        } else {
            QApplication::postEvent(
                rig.list(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier));
        }
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "b.jpg", "c.jpg" }));
        QCOMPARE(rig.selectedName(), QStringLiteral("b.jpg"));
        QVERIFY(rig.preview()->shownFromReadAhead());

        // A press once b shows deletes it.
        QVERIFY(rig.waitUntilShown());
        QTest::keyClick(rig.list(), Qt::Key_Delete);
        QCOMPARE(rig.filesIn(rig.pics), QStringList { "c.jpg" });
        QCOMPARE(rig.selectedName(), QStringLiteral("c.jpg"));
    }

    // Del shows the next picture while a worker is in the middle of decoding
    // it: the window follows that decoding (busy, the gauge starting where
    // the worker is) instead of decoding the file again, and shows the
    // picture, or the box for a damaged one, when the worker is done.
    void pictureInFlightIsDecodedOnce_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("sound") << false;
        QTest::newRow("damaged") << true;
    }
    void pictureInFlightIsDecodedOnce()
    {
        QFETCH(bool, damaged);
        HeldDecodes decodes;
        MainFormRig rig;
        QVERIFY(writeImage(rig.picture("a.jpg"), makeTestImage(400, 300, 1), "jpg"));
        const QString next = rig.picture("b.jpg");
        QVERIFY(writeImage(next, makeTestImage(600, 800, 2), "jpg"));
        if (damaged) {
            const QByteArray bytes = readFile(next);
            QVERIFY(bytes.size() > 20480);
            QVERIFY(writeFile(next, bytes.left(20480)));
        }
        rig.start();
        decodes.hold(next);
        QVERIFY(rig.select("a.jpg"));
        QVERIFY(decodes.waitUntilHolding(1));
        QVERIFY(rig.preview()->previewCache()->decoding(next));

        gReports.clear();
        WidgetChanges changes;
        watchBusyState(changes, rig);
        rig.list()->setFocus();
        QTest::keyClick(rig.list(), Qt::Key_Delete);
        // The window follows the worker, which goes on only now.
        QVERIFY(rig.form()->isBusy());
        QVERIFY(rig.preview()->isLoading());
        decodes.release();
        QVERIFY(rig.waitUntilShown());

        QCOMPARE(rig.filesIn(rig.pics), QStringList { "b.jpg" });
        QCOMPARE(rig.selectedName(), QStringLiteral("b.jpg"));
        QCOMPARE(rig.preview()->fileName(), next);
        QCOMPARE(decodes.decodes(next), 1);
        QVERIFY(!rig.preview()->shownFromReadAhead());
        QVERIFY(!gReports.empty());
        QVERIFY(gReports.front() > 0);
        QCOMPARE(gReports.seen().count(100), 1);
        QCOMPARE(gReports.back(), 100);
        QVERIFY(changes.seen.contains(QStringLiteral("Gauge1 shown")));
        QVERIFY(changes.seen.contains(QStringLiteral("Delete-")));
        QVERIFY(!rig.form()->isBusy());
        QVERIFY(rig.control<QPushButton>("Delete")->isEnabled());
        if (damaged) {
            QCOMPARE(rig.messages.informations, QStringList { QStringLiteral("Reading jpg file failed") });
            QCOMPARE(rig.label("Label2")->text(), QStringLiteral("Image size        : 20 k"));
        } else {
            QVERIFY(rig.messages.informations.isEmpty());
            QCOMPARE(rig.preview()->info(), (imaging::ImageInfo { 600, 800, QFileInfo(next).size() }));
            QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: 600 x 800"));
            QCOMPARE(rig.preview()->picture().size(), QSize(141, 188));
        }
    }

    void damagedNextPictureIsReportedWhenShown()
    {
        MainFormRig rig;
        QVERIFY(writeImage(rig.picture("a.jpg"), makeTestImage(400, 300), "jpg"));
        const QString bad = rig.picture("b.jpg");
        QVERIFY(writeImage(bad, makeTestImage(400, 300, 7), "jpg"));
        const QByteArray bytes = readFile(bad);
        QVERIFY(bytes.size() > 20480);
        QVERIFY(writeFile(bad, bytes.left(20480)));
        rig.start();
        QVERIFY(rig.select("a.jpg"));
        waitForReadAhead(rig);
        QVERIFY(rig.messages.informations.isEmpty());

        gReports.clear();
        rig.list()->setFocus();
        QTest::keyClick(rig.list(), Qt::Key_Delete);
        QCOMPARE(rig.selectedName(), QStringLiteral("b.jpg"));
        QVERIFY(rig.waitUntilShown());
        QCOMPARE(rig.messages.informations, QStringList { QStringLiteral("Reading jpg file failed") });
        QVERIFY(!gReports.empty());
        QCOMPARE(gReports.back(), 100);
        QVERIFY(!rig.form()->isBusy());
        QVERIFY(rig.control<QPushButton>("Delete")->isEnabled());
        QCOMPARE(rig.label("Label2")->text(), QStringLiteral("Image size        : 20 k"));
    }
};

// The moc file is included below because a class with Q_OBJECT is defined in this source file and
// not in a header.
VORNET_TEST(MainFormReadAheadTest)
#include "tst_mainformreadahead.moc"
