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

// A delete that fails is reported and not counted, and the list shows what
// is on disk afterwards: a picture another program removed is gone from it,
// one that could not be deleted stays selected.
class FailedDeleteWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with the function of the same name and runs that once for each row, with
    // the row's value fetched as how.
    void pictureRemovedMeanwhileLeavesTheList_data() { addDeleteRows(); }
    void pictureRemovedMeanwhileLeavesTheList()
    {
        QFETCH(QString, how);
        MainFormRig rig;
        QVERIFY(startOnB(rig));
        // Removed after the window has listed and selected it, so the delete meets a name that no
        // longer exists and fails with ENOENT.
        QVERIFY(QFile::remove(rig.picture("b.jpg")));

        pressDelete(rig, how);
        QCOMPARE(rig.messages.warnings, QStringList { failedBecause("Delete Failed!", ENOENT) });
        QCOMPARE(rig.list()->names(), QStringList({ "a.jpg", "c.jpg" }));
        // With b.jpg gone, c.jpg moves up to its place at index 1 and takes over the selection,
        // and the preview follows.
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
        // Declared after the rig and so destroyed before it. That is why the pointer is taken back
        // right after the key or click: the rig's file services outlive the injector and must not
        // keep its address.
        test::CountingFaultInjector faults;
        faults.failAlways(files::FaultInjector::Call::Unlink, EACCES);
        rig.form()->fileServices().setFaultInjector(&faults);

        pressDelete(rig, how);
        rig.form()->fileServices().setFaultInjector(nullptr);
        // Exactly one unlink was tried, so a refused delete is neither repeated nor attempted in
        // another way through the same call.
        QCOMPARE(faults.failuresInjected(), 1);
        QCOMPARE(rig.messages.warnings, QStringList { failedBecause("Delete Failed!", EACCES) });
        QCOMPARE(rig.list()->names(), QStringList({ "a.jpg", "aa.jpg", "b.jpg", "c.jpg" }));
        // The list was read again and aa.jpg sorts in before b.jpg, moving it from index 1 to 2.
        // The selection must follow the name; keeping the old index would select aa.jpg, and a
        // second Delete would hit the wrong picture.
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
        // A file of the same name in the target is what brings up the duplicate dialog when the
        // target is clicked.
        QVERIFY(writeImage(keep + QStringLiteral("/b.jpg"), makeTestImage(20, 20), "jpg"));
        QVERIFY(startOnB(rig));

        ModalScript script;
        script.on("OverForm", [&](QDialog *dialog) {
            // Another program removes the incoming picture while the dialog is up.
            QVERIFY(QFile::remove(rig.picture("b.jpg")));
            // Button1 is the dialog's Delete, aimed at the incoming picture, which by now is gone.
            QTest::mouseClick(child<QPushButton>(dialog, "Button1"), Qt::LeftButton);
        });
        // The script must be set up before this click, since the dialog it answers opens during
        // the click. finished() then proves that the dialog really came up.
        rig.clickTarget(0);
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(rig.messages.warnings, QStringList { failedBecause("Delete Failed!", ENOENT) });
        QCOMPARE(rig.list()->names(), QStringList({ "a.jpg", "c.jpg" }));
        QCOMPARE(rig.selectedName(), QStringLiteral("c.jpg"));
        QVERIFY(rig.nothingCounted());
        QCOMPARE(rig.form()->counters().totals().TotalFilesTransferred, 0);
        // The picture filed earlier is untouched: a failed delete of the incoming one must not
        // fall on its namesake.
        QCOMPARE(rig.filesIn(keep), QStringList { "b.jpg" });
    }
};

VORNET_TEST(FailedDeleteWindowTest)
#include "tst_faileddelete.moc"
