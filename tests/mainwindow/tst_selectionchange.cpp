// SPDX-License-Identifier: MIT
#include "MainFormFixture.h"

#include "common/TestRegistry.h"
#include "imaging/PreviewCache.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

using namespace vornet;
using namespace vornet::test;

namespace {

// The mouse comes to pos, and a press and its release follow that the window
// system hands over together: the release is still waiting while the press is
// handled.
void queueClick(QWidget *target, QPoint pos)
{
    QWindow *window = target->window()->windowHandle();
    const QPoint local = target->mapTo(target->window(), pos);
    QTest::mouseMove(window, local);
    const QPointF global = target->mapToGlobal(QPointF(pos));
    QCoreApplication::postEvent(window,
        new QMouseEvent(
            QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(window,
        new QMouseEvent(
            QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

} // namespace

// What happens around the preview while the selection changes: a picture read
// ahead shows at once and drops the input already waiting; one that decodes
// keeps the window busy while the event loop runs on.
class SelectionChangeTest : public QObject
{
    Q_OBJECT

private:
    // The main window on a.jpg, b.jpg and c.jpg with a selected and, when
    // readAhead, b and c read ahead; otherwise they are large enough that
    // decoding reports progress, with read-ahead off. Target 1 is "target".
    static void startOnA(MainFormRig &rig, bool readAhead)
    {
        QVERIFY(!rig.withOneTarget(QStringLiteral("target"), "Target", true).isEmpty());
        for (const char *name : { "a.jpg", "b.jpg", "c.jpg" }) {
            QVERIFY(readAhead ? writeImage(rig.picture(name), makeTestImage(400, 300), "jpg")
                              : writeImage(rig.picture(name), makeTestImage(1600, 1200), "jpg", true));
        }
        rig.start();
        rig.preview()->setReadAheadEnabled(readAhead);
        QVERIFY(rig.select("a.jpg"));
        if (readAhead)
            QTRY_VERIFY_WITH_TIMEOUT(rig.preview()->previewCache()->isIdle(), 20000);
    }

private Q_SLOTS:
    // A click on b in the list, or on a target cell (which files a by move),
    // shows b inside the press; the release waiting behind it must still
    // reach the window, or the list or grid keeps the mouse and nothing else
    // sees it come.
    void clickThatShowsAPictureLetsGoOfTheMouse_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<bool>("readAhead");
        QTest::newRow("list, read ahead") << "list" << true;
        QTest::newRow("list, decoded") << "list" << false;
        QTest::newRow("target, read ahead") << "target" << true;
        QTest::newRow("target, decoded") << "target" << false;
    }
    void clickThatShowsAPictureLetsGoOfTheMouse()
    {
        QFETCH(QString, clicked);
        QFETCH(bool, readAhead);
        MainFormRig rig;
        startOnA(rig, readAhead);
        if (clicked == QLatin1String("list")) {
            controls::FileListBox *list = rig.list();
            queueClick(list->viewport(), list->visualRect(list->model()->index(1, 0)).center());
        } else {
            controls::StringGrid *grid = rig.grid();
            queueClick(grid->viewport(), grid->visualRect(grid->model()->index(0, 0)).center());
        }
        QCoreApplication::processEvents();
        QCOMPARE(rig.selectedName(), QStringLiteral("b.jpg"));
        QCOMPARE(rig.preview()->shownFromReadAhead(), readAhead);
        QCOMPARE(rig.filesIn(rig.pics).size(), clicked == QLatin1String("list") ? 3 : 2);

        auto *button = rig.control<QPushButton>("Delete");
        QVERIFY(!button->underMouse());
        QTest::mouseMove(rig.form()->windowHandle(), button->mapTo(rig.form(), button->rect().center()));
        QVERIFY(button->underMouse());
        QVERIFY(!button->isDown());
    }

    // An object whose deletion was deferred in a nested event loop that has
    // returned (the duplicate dialog's, say) is not deleted while the same
    // handler goes on to show the next picture, whether that picture decodes
    // or was read ahead (nothing in the handler runs the event loop); it goes
    // once control is back in the event loop.
    void deferredDeletionWaitsForTheEventLoop_data()
    {
        QTest::addColumn<bool>("readAhead");
        QTest::newRow("read ahead") << true;
        QTest::newRow("decoded") << false;
    }
    void deferredDeletionWaitsForTheEventLoop()
    {
        QFETCH(bool, readAhead);
        MainFormRig rig;
        startOnA(rig, readAhead);
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        rig.list()->setFocus();
        QCOMPARE(QApplication::focusWidget(), rig.list());

        QPointer<QObject> doomed = new QObject;
        bool aliveAfterTheHandler = false;
        // Connected after the main window, so this runs when its handler is done.
        connect(rig.list(), &controls::FileListBox::selectedFileChanged, this,
            [&] { aliveAfterTheHandler = !doomed.isNull(); });
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            QEventLoop modal;
            QTimer::singleShot(0, &modal, [&] {
                doomed->deleteLater();
                modal.quit();
            });
            modal.exec();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            loop.quit();
        });
        loop.exec();
        QCOMPARE(rig.selectedName(), QStringLiteral("b.jpg"));
        QCOMPARE(rig.preview()->shownFromReadAhead(), readAhead);
        QVERIFY(aliveAfterTheHandler);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(doomed.isNull());
    }
};

VORNET_TEST(SelectionChangeTest)
#include "tst_selectionchange.moc"
