// SPDX-License-Identifier: MIT
// The duplicate dialog as the user answers it in the real window: a target
// name that became a link to the picture while the dialog was up, a full
// target, and an existing file that may not be replaced.
#include "MainFormFixture.h"

#include "common/FailureTexts.h"
#include "common/MissingFixture.h"
#include "common/TestRegistry.h"
#include "dialogs/DialogFixtures.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <memory>
#include <unistd.h>

using namespace vornet;
using namespace vornet::test;

namespace {

// The pictures a.jpg, b.jpg (of `size` bytes) and c.jpg, the window up and b.jpg selected.
bool showB(MainFormRig &rig, qint64 size = 0)
{
    for (const char *name : { "a.jpg", "b.jpg", "c.jpg" }) {
        const qint64 pad = qstrcmp(name, "b.jpg") == 0 ? size : 0;
        if (!writeImage(rig.picture(QLatin1String(name)), makeTestImage(64, 48), "jpg", false, pad))
            return false;
    }
    rig.start();
    return QTest::qWaitForWindowActive(rig.form()) && rig.select(QStringLiteral("b.jpg"));
}

} // namespace

class DuplicateWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The dialog comes up while the existing picture decodes: the main
    // window is busy and the choices wait, and once the picture is there
    // its figures show, the window is idle and a choice acts.
    void choicesWaitForTheExistingPicture()
    {
        MainFormRig rig;
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep");
        QVERIFY(!keep.isEmpty());
        const QString existing = keep + QStringLiteral("/b.jpg");
        QVERIFY(writeImage(existing, makeTestImage(120, 90, 3), "jpg"));
        QVERIFY(showB(rig));
        const QByteArray incoming = readFile(rig.picture(QStringLiteral("b.jpg")));
        HeldDecodes decodes;
        decodes.holdShown(existing);
        QDialog *seen = nullptr;
        QTimer watcher;
        watcher.setInterval(10);
        connect(&watcher, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || decodes.waiting() == 0 || seen)
                return;
            seen = dialog;
            QVERIFY(rig.form()->isBusy());
            QVERIFY(rig.control<QWidget>("Gauge1")->isVisible());
            for (const char *choice : { "Button1", "Button2", "Button3" })
                QVERIFY2(!child<QPushButton>(dialog, choice)->isEnabled(), choice);
            QCOMPARE(child<QLabel>(dialog, "Label6")->text(), QStringLiteral("Resolution: "));
            // A click on Overwrite before the picture shows chooses nothing.
            QTest::mouseClick(child<QPushButton>(dialog, "Button3"), Qt::LeftButton);
            QVERIFY(dialog->isVisible());
            decodes.release();
            QTRY_VERIFY(child<QPushButton>(dialog, "Button3")->isEnabled());
            QVERIFY(!rig.form()->isBusy());
            QCOMPARE(child<QLabel>(dialog, "Label6")->text(), QStringLiteral("Resolution: 120 x 90"));
            QTest::mouseClick(child<QPushButton>(dialog, "Button3"), Qt::LeftButton);
        });
        watcher.start();
        rig.clickTarget(0);
        watcher.stop();
        QVERIFY(seen);
        QCOMPARE(readFile(existing), incoming);
        QCOMPARE(rig.form()->counters().totals().TotalFilesTransferred, 1);
    }

    // Another program makes the target's name a link to the incoming
    // picture while the dialog is up: Overwrite and Delete would act on the
    // one picture, so they do nothing but say so.
    void linkMadeWhileTheDialogIsUp_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Overwrite") << "Button3";
        QTest::newRow("Delete") << "Button1";
    }
    void linkMadeWhileTheDialogIsUp()
    {
        QFETCH(QString, button);
        MainFormRig rig;
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep");
        QVERIFY(!keep.isEmpty());
        const QByteArray existing = "the picture filed before";
        QVERIFY(writeFile(keep + QStringLiteral("/b.jpg"), existing));
        QVERIFY(showB(rig));
        const QByteArray incoming = readFile(rig.picture(QStringLiteral("b.jpg")));
        const QString aside = rig.tmp.filePath(QStringLiteral("aside.jpg"));

        ModalScript script;
        script.on("OverForm", [&](QDialog *dialog) {
            QVERIFY(QFile::rename(keep + QStringLiteral("/b.jpg"), aside));
            QCOMPARE(::symlink(QFile::encodeName(rig.picture(QStringLiteral("b.jpg"))).constData(),
                         QFile::encodeName(keep + QStringLiteral("/b.jpg")).constData()),
                0);
            QTest::mouseClick(child<QPushButton>(dialog, button.toLatin1().constData()), Qt::LeftButton);
        });
        rig.clickTarget(0);
        QVERIFY2(script.finished(), qPrintable(script.failure()));

        QCOMPARE(
            rig.messages.warnings, QStringList { QStringLiteral("Source and destination are the same!") });
        QCOMPARE(rig.messages.warningButtons.at(0), actions::MessageService::WarningButtons::Abort);
        QCOMPARE(readFile(rig.picture(QStringLiteral("b.jpg"))), incoming);
        QCOMPARE(readFile(aside), existing);
        QCOMPARE(rig.list()->names(), QStringList({ "a.jpg", "b.jpg", "c.jpg" }));
        QCOMPARE(rig.selectedName(), QStringLiteral("b.jpg"));
        QVERIFY(rig.nothingCounted());
    }

    // Overwrite into a target without room: the old picture stays whole and
    // the user reads why.
    void overwriteIntoAFullTarget_data()
    {
        QTest::addColumn<bool>("moveFiles");
        QTest::newRow("copy") << false;
        QTest::newRow("move") << true;
    }
    void overwriteIntoAFullTarget()
    {
        QFETCH(bool, moveFiles);
        MainFormRig rig;
        TmpfsMount full(rig.tmp.path(), QByteArray("size=128k"), QStringLiteral("full"));
        if (!full.isValid())
            VORNET_MISSING_FIXTURE(full.error());
        const QString target = rig.withOneTarget(QStringLiteral("full"), "Full", moveFiles);
        QCOMPARE(target, full.path());
        const QByteArray existing = "the picture filed before";
        QVERIFY(writeFile(target + QStringLiteral("/b.jpg"), existing));
        QVERIFY(showB(rig, 200 * 1024));
        const QByteArray incoming = readFile(rig.picture(QStringLiteral("b.jpg")));

        ModalScript script;
        script.on("OverForm", [](QDialog *dialog) {
            QTest::mouseClick(child<QPushButton>(dialog, "Button3"), Qt::LeftButton);
        });
        rig.clickTarget(0);
        QVERIFY2(script.finished(), qPrintable(script.failure()));

        QCOMPARE(rig.messages.warnings, QStringList { failedBecause("Copy Failed!", ENOSPC) });
        QCOMPARE(readFile(target + QStringLiteral("/b.jpg")), existing);
        QCOMPARE(rig.filesIn(target), QStringList { "b.jpg" });
        QCOMPARE(readFile(rig.picture(QStringLiteral("b.jpg"))), incoming);
        QCOMPARE(rig.selectedName(), QStringLiteral("b.jpg"));
        QVERIFY(rig.nothingCounted());
    }

    // An existing file that may not be replaced (immutable): Overwrite
    // brings the dialog back, where Rename files the picture under a new name.
    void refusedOverwriteBringsTheDialogBack()
    {
        MainFormRig rig;
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep");
        QVERIFY(!keep.isEmpty());
        const QByteArray existing = "the picture filed before";
        QVERIFY(writeFile(keep + QStringLiteral("/b.jpg"), existing));
        ImmutableFile fixed(keep + QStringLiteral("/b.jpg"));
        if (!fixed.isValid())
            VORNET_MISSING_FIXTURE(fixed.error());
        QVERIFY(showB(rig));
        const QByteArray incoming = readFile(rig.picture(QStringLiteral("b.jpg")));

        ModalScript script;
        script
            .on("OverForm",
                [](QDialog *dialog) {
                    QTest::mouseClick(child<QPushButton>(dialog, "Button3"), Qt::LeftButton);
                })
            .on("OverForm", [](QDialog *dialog) {
                QLineEdit *name = child<QLineEdit>(dialog, "Edit2");
                name->clear();
                QTest::keyClicks(name, QStringLiteral("b2.jpg"));
                QTest::mouseClick(child<QPushButton>(dialog, "BitBtn1"), Qt::LeftButton);
            });
        rig.clickTarget(0);
        QVERIFY2(script.finished(), qPrintable(script.failure()));

        QCOMPARE(rig.messages.warnings, QStringList());
        QCOMPARE(readFile(keep + QStringLiteral("/b.jpg")), existing);
        QCOMPARE(readFile(keep + QStringLiteral("/b2.jpg")), incoming);
        QCOMPARE(rig.filesIn(keep), QStringList({ "b.jpg", "b2.jpg" }));
        QCOMPARE(rig.list()->names(), QStringList({ "a.jpg", "c.jpg" }));
        QCOMPARE(rig.form()->counters().totals().TotalFilesTransferred, 1);
    }
};

VORNET_TEST(DuplicateWindowTest)
#include "tst_duplicatewindow.moc"
