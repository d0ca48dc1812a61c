// SPDX-License-Identifier: MIT
#include "MainFormFixture.h"

#include "common/CountingFaultInjector.h"
#include "common/FailureTexts.h"
#include "common/TestRegistry.h"
#include "dialogs/DialogFixtures.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <cerrno>

using namespace vornet;
using namespace vornet::test;

namespace {

// A click on the row of that name in the file list, as a user picks a picture.
bool clickRow(MainFormRig &rig, const QString &name)
{
    controls::FileListBox *list = rig.list();
    const int row = int(list->names().indexOf(name));
    if (row < 0)
        return false;
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    return rig.selectedName() == name && QApplication::focusWidget() == list;
}

// A window on a folder of a.jpg, b.jpg and c.jpg, with b.jpg picked.
bool startOnB(MainFormRig &rig)
{
    for (const char *name : { "a.jpg", "b.jpg", "c.jpg" }) {
        if (!writeImage(rig.picture(QLatin1String(name)), makeTestImage(64, 48), "jpg"))
            return false;
    }
    rig.start();
    return QTest::qWaitForWindowActive(rig.form()) && clickRow(rig, QStringLiteral("b.jpg"));
}

// The ways a user deletes the picture shown.
void pressDelete(MainFormRig &rig, const QString &how)
{
    if (how == QLatin1String("Del"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    else if (how == QLatin1String("Escape"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else
        QTest::mouseClick(rig.control<QPushButton>("Delete"), Qt::LeftButton);
}

void addDeleteRows()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Del") << "Del";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("Delete button") << "button";
}

// Nothing was counted: the totals and the space saved are as at the start.
} // namespace

// A delete that fails is reported and not counted, and the list shows what
// is on disk afterwards: a picture another program removed is gone from it,
// one that could not be deleted stays selected.
class FailedDeleteWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pictureRemovedMeanwhileLeavesTheList_data() { addDeleteRows(); }
    void pictureRemovedMeanwhileLeavesTheList()
    {
        QFETCH(QString, how);
        MainFormRig rig;
        QVERIFY(startOnB(rig));
        QVERIFY(QFile::remove(rig.picture("b.jpg")));

        pressDelete(rig, how);
        QCOMPARE(rig.messages.warnings, QStringList { failedBecause("Delete Failed!", ENOENT) });
        QCOMPARE(rig.list()->names(), QStringList({ "a.jpg", "c.jpg" }));
        QCOMPARE(rig.selectedName(), QStringLiteral("c.jpg"));
        QCOMPARE(rig.preview()->fileName(), rig.picture("c.jpg"));
        QCOMPARE(rig.label("Label1")->text(), QStringLiteral("Total images: 2"));
        QVERIFY(rig.nothingCounted());
        QCOMPARE(QApplication::focusWidget(), rig.list());
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "a.jpg", "c.jpg" }));
    }

    void refusedDeleteKeepsThePictureSelected_data() { addDeleteRows(); }
    void refusedDeleteKeepsThePictureSelected()
    {
        QFETCH(QString, how);
        MainFormRig rig;
        QVERIFY(startOnB(rig));
        // Another picture arrives before b.jpg meanwhile; b.jpg keeps its selection all the same.
        QVERIFY(writeImage(rig.picture("aa.jpg"), makeTestImage(32, 32), "jpg"));
        test::CountingFaultInjector faults;
        faults.failAlways(files::FaultInjector::Call::Unlink, EACCES);
        rig.form()->fileServices().setFaultInjector(&faults);

        pressDelete(rig, how);
        rig.form()->fileServices().setFaultInjector(nullptr);
        QCOMPARE(faults.failuresInjected(), 1);
        QCOMPARE(rig.messages.warnings, QStringList { failedBecause("Delete Failed!", EACCES) });
        QCOMPARE(rig.list()->names(), QStringList({ "a.jpg", "aa.jpg", "b.jpg", "c.jpg" }));
        QCOMPARE(rig.list()->selectedIndex(), 2);
        QCOMPARE(rig.selectedName(), QStringLiteral("b.jpg"));
        QCOMPARE(rig.preview()->fileName(), rig.picture("b.jpg"));
        QCOMPARE(rig.label("Label1")->text(), QStringLiteral("Total images: 4"));
        QVERIFY(rig.nothingCounted());
        QVERIFY(QFile::exists(rig.picture("b.jpg")));
    }

    void duplicateDeleteOfAPictureRemovedMeanwhile()
    {
        MainFormRig rig;
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep");
        QVERIFY(!keep.isEmpty());
        QVERIFY(writeImage(keep + QStringLiteral("/b.jpg"), makeTestImage(20, 20), "jpg"));
        QVERIFY(startOnB(rig));

        ModalScript script;
        script.on("OverForm", [&](QDialog *dialog) {
            // Another program removes the incoming picture while the dialog is up.
            QVERIFY(QFile::remove(rig.picture("b.jpg")));
            QTest::mouseClick(child<QPushButton>(dialog, "Button1"), Qt::LeftButton);
        });
        rig.clickTarget(0);
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(rig.messages.warnings, QStringList { failedBecause("Delete Failed!", ENOENT) });
        QCOMPARE(rig.list()->names(), QStringList({ "a.jpg", "c.jpg" }));
        QCOMPARE(rig.selectedName(), QStringLiteral("c.jpg"));
        QVERIFY(rig.nothingCounted());
        QCOMPARE(rig.form()->counters().totals().TotalFilesTransferred, 0);
        QCOMPARE(rig.filesIn(keep), QStringList { "b.jpg" });
    }
};

VORNET_TEST(FailedDeleteWindowTest)
#include "tst_faileddelete.moc"
