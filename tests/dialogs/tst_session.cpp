// SPDX-License-Identifier: MIT
#include "DialogFixtures.h"

#include "common/TestRegistry.h"
#include "common/UserInput.h"
#include "controls/DirectoryListBox.h"
#include "mainwindow/MainFormFixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace vornet;
using namespace vornet::test;

namespace {

// Every key, in the order the program writes them.
QByteArray settingsFile(const QString &pics, const QByteArray &targets, const QByteArray &statistics)
{
    // The result both seeds the program and is compared byte for byte with what it writes at the
    // end, so key order and line ends matter. The fixed values must come back unchanged. Both
    // arguments need a newline after their last line, as the next section is joined on directly.
    return "[Screen Position]\nTop=40\nLeft=60\n"
           "[Options]\nDelete On Convert=0\nShow Statistics=1\nUse Targets=1\nExtended File Formats=1\n"
           "[Other]\nCurrent Directory="
        + pics.toUtf8() + "\n[Targets]\nMove Files=0\n" + targets + "[Statistics]\n" + statistics;
}

} // namespace

// Runs one session through the real forms: targets are set up, pictures copied, renamed and
// deleted, and the program is closed and started again. Each step builds on the selection, targets
// and totals the previous one left, so the order cannot be changed without reworking the expected
// numbers.
class SessionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeSession()
    {
        MainFormRig rig;
        const QString keep = rig.tmp.filePath(QStringLiteral("keep"));
        const QString print = rig.tmp.filePath(QStringLiteral("print"));
        QVERIFY(QDir().mkpath(keep) && QDir().mkpath(print));
        // The totals start above zero to show that the session adds to them: 3 + 1 deleted and 1 +
        // 3 filed. Move Files=0 makes a click on a target copy.
        QVERIFY(writeFile(rig.settingsPath,
            settingsFile(rig.pics,
                "Target 1 Name=None\nTarget 1 Directory=Undefined\n"
                "Target 2 Name=None\nTarget 2 Directory=Undefined\n"
                "Target 3 Name=None\nTarget 3 Directory=Undefined\n"
                "Target 4 Name=None\nTarget 4 Directory=Undefined\n",
                "Total Files Deleted=3\nTotal Space Deleted=0.5\n"
                "Total Files Transfered=1\nTotal Space Transfered=0.25\n")));
        // The last number is the file's length in bytes. The lengths are exact because the
        // duplicate dialog's labels and the saved totals are checked against them.
        QVERIFY(writeSizedPng(rig.picture("beach.png"), 800, 600, 2048));
        QVERIFY(writeSizedPng(rig.picture("sun.png"), 100, 100, 4096));
        QVERIFY(writeSizedPng(rig.picture("rain.png"), 64, 64, 1024 * 1024));
        QVERIFY(writeSizedPng(keep + QStringLiteral("/sun.png"), 50, 50, 1024, true));
        // The bytes are taken before the program starts, as the reference for the copies compared
        // at the end.
        const QByteArray beach = readFile(rig.picture("beach.png"));
        const QByteArray sun = readFile(rig.picture("sun.png"));
        const QByteArray oldSun = readFile(keep + QStringLiteral("/sun.png"));

        // The browser starts on the folder the program was started in, not
        // on the one the process stands in later.
        CurrentFolderGuard folder;
        QVERIFY(folder.enter(rig.tmp.path()));
        rig.start();
        QVERIFY(folder.enter(QDir::rootPath()));

        // Two targets: one typed (with a trailing "/"), one browsed to.
        ModalScript setup;
        setup
            .on("RelocSetup",
                [&](QDialog *d) {
                    retypeAndLeave(child<QLineEdit>(d, "Category1"), QStringLiteral("Keep"));
                    // The settings expected at the end hold this folder without the slash, so it
                    // has to be dropped on the way.
                    retypeAndLeave(child<QLineEdit>(d, "CatDir1"), keep + QStringLiteral("/"));
                    retypeAndLeave(child<QLineEdit>(d, "Category2"), QStringLiteral("Print"));
                    // The browser opens from inside this click and its handler picks the folder,
                    // so the second directory is filled in before the next click confirms the
                    // setup.
                    QTest::mouseClick(child<QPushButton>(d, "Browse2"), Qt::LeftButton);
                    QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
                })
            .on("Browser", [&](QDialog *d) {
                auto *list = child<controls::DirectoryListBox>(d, "DirectoryListBox1");
                // The process already stands at the root here, so this fails if the browser asks
                // for the current folder instead of remembering the one at the start.
                QCOMPARE(list->directory(), rig.tmp.path());
                // A folder that is not in the list gives a negative row, which must not reach
                // openRow.
                const int row = rowOf(list, print);
                QVERIFY(row >= 0);
                openRow(list, row);
                QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            });
        rig.action("ConfigureTargets1")->trigger();
        QVERIFY2(setup.finished(), qPrintable(setup.failure()));
        QCOMPARE(rig.grid()->cellText(0, 0), QStringLiteral("Keep"));
        QCOMPARE(rig.grid()->cellText(1, 0), QStringLiteral("Print"));

        // One picture copied into both.
        QVERIFY(rig.select("beach.png"));
        // Copying leaves beach.png in place and selected, so the second click files the same
        // picture again. The label counts this session alone: it says 2, while the saved total is
        // by now 1 + 2 = 3.
        rig.clickTarget(0);
        rig.clickTarget(1);
        QCOMPARE(rig.label("Label7")->text(), QStringLiteral("# Transfered: 2"));

        // A duplicate resolved by Rename.
        QVERIFY(rig.select("sun.png"));
        ModalScript duplicate;
        duplicate.on("OverForm", [&](QDialog *d) {
            // The lengths tell the two sides apart: 4096 is the picture being filed, 1024 the one
            // already in Keep. Swapped sides would fail here.
            QCOMPARE(child<QLabel>(d, "Label1")->text(), QStringLiteral("File size: 4096 bytes"));
            QCOMPARE(child<QLabel>(d, "Label5")->text(), QStringLiteral("File size: 1024 bytes"));
            QTest::mouseClick(child<QPushButton>(d, "Button2"), Qt::LeftButton);
            // The name field belongs to the Rename choice, so Button2 has to be clicked before the
            // new name is typed.
            retype(child<QLineEdit>(d, "Edit2"), QStringLiteral("sun-2.png"));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
        });
        rig.clickTarget(0);
        QVERIFY2(duplicate.finished(), qPrintable(duplicate.failure()));
        QCOMPARE(rig.label("Label7")->text(), QStringLiteral("# Transfered: 3"));

        // One deleted.
        QVERIFY(rig.select("rain.png"));
        QTest::mouseClick(rig.control<QPushButton>("Delete"), Qt::LeftButton);
        QVERIFY(rig.messages.warnings.isEmpty());
        QVERIFY(rig.messages.errors.isEmpty());
        // Files and settings are compared after the program has ended, so the checks see what it
        // really leaves behind.
        rig.form()->close();
        rig.stop();

        // The copied beach.png stays. The sun.png filed through Rename is expected to leave the
        // folder even with Move Files=0, and rain.png was deleted.
        QCOMPARE(rig.filesIn(rig.pics), QStringList { "beach.png" });
        QCOMPARE(rig.filesIn(keep), QStringList({ "beach.png", "sun-2.png", "sun.png" }));
        QCOMPARE(rig.filesIn(print), QStringList { "beach.png" });
        QCOMPARE(readFile(keep + QStringLiteral("/beach.png")), beach);
        QCOMPARE(readFile(print + QStringLiteral("/beach.png")), beach);
        QCOMPARE(readFile(keep + QStringLiteral("/sun-2.png")), sun);
        // The picture that already had the name must be untouched by the rename.
        QCOMPARE(readFile(keep + QStringLiteral("/sun.png")), oldSun);
        // 2048 + 2048 + 4096 bytes filed, 1 MB deleted.
        QCOMPARE(readFile(rig.settingsPath),
            settingsFile(rig.pics,
                "Target 1 Name=Keep\nTarget 1 Directory=" + keep.toUtf8()
                    + "\nTarget 2 Name=Print\nTarget 2 Directory=" + print.toUtf8()
                    + "\nTarget 3 Name=None\nTarget 3 Directory=Undefined\n"
                      "Target 4 Name=None\nTarget 4 Directory=Undefined\n",
                "Total Files Deleted=4\nTotal Space Deleted=" + localDecimalBytes("1.5")
                    + "\nTotal Files Transfered=4\nTotal Space Transfered=" + localDecimalBytes("0.2578125")
                    + "\n"));

        // The next start shows the same totals.
        rig.start();
        // The settings are not written again before this start, so the numbers below can only come
        // from what the first run saved.
        ModalScript about;
        about.on("AboutBox", [&](QDialog *d) {
            QCOMPARE(child<QLabel>(d, "Label5")->text(), QStringLiteral("Files deleted: 4"));
            QCOMPARE(child<QLabel>(d, "Label6")->text(), "MB deleted  : " + localDecimal("1.5") + " MB");
            QCOMPARE(child<QLabel>(d, "Label7")->text(), QStringLiteral("Files transfered: 4"));
            // The box shows at most four decimals, so the stored 0.2578125 appears as 0.2578,
            // while 1.5 gets no added zeros.
            QCOMPARE(
                child<QLabel>(d, "Label8")->text(), "MB transfered  : " + localDecimal("0.2578") + " MB");
            // Return goes to whichever widget has the focus, as a user's key would, and closes the
            // box so that the trigger below can come back.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        rig.action("About1")->trigger();
        QVERIFY2(about.finished(), qPrintable(about.failure()));
        // The second target's name has also survived the restart.
        QCOMPARE(rig.grid()->cellText(1, 0), QStringLiteral("Print"));
    }
};

VORNET_TEST(SessionTest)
#include "tst_session.moc"
