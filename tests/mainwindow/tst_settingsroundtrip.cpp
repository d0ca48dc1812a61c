// SPDX-License-Identifier: MIT
#include "MainFormFixture.h"

#include "common/TestRegistry.h"
#include "common/UserInput.h"
#include "controls/DirectoryListBox.h"
#include "dialogs/DialogFixtures.h"
#include "files/SystemError.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cerrno>

using namespace vornet;
using namespace vornet::test;

namespace {

// Runs the main window from start to exit against a settings file and checks both what the window
// takes from it and what it writes back. handWritten() supplies a sample with CRLF line ends, a
// hexadecimal number, a foreign section and keys in another letter case. Tests that need
// particular content write it before start(), because the window loads its values then, and read
// the file again after the window has closed. Reported errors collect in rig.messages.errors, and
// comparing that entire list also proves that nothing else was reported.
QByteArray handWritten(const QString &pics, const QString &summer)
{
    return "; written by hand\r\n"
           "[Screen Position]\r\n"
           "Top=0x40\r\n"
           "Left=-5\r\n"
           "\r\n"
           "[Mine]\r\n"
           "colour=blue\r\n"
           "\r\n"
           "[options]\r\n"
           "delete on convert=1\r\n"
           "Show Statistics=1\r\n"
           "Use Targets=1\r\n"
           "Extended File Formats=0\r\n"
           "[Other]\r\n"
           "Current Directory="
        + pics.toUtf8()
        + "\r\n"
          "[Targets]\r\n"
          "Move Files=1\r\n"
          "Target 1 Name=Summer Holiday\r\n"
          "Target 1 Directory="
        + summer.toUtf8()
        + "\r\n"
          "Target 2 Name=None\r\n"
          "Target 2 Directory=Undefined\r\n"
          "Target 3 Name=\r\n"
          "Target 3 Directory=/nowhere at all\r\n"
          "Target 4 Name=Four\r\n"
          "Target 4 Directory=Undefined\r\n"
          "[Statistics]\r\n"
          "Total Files Deleted=12\r\n"
          "Total Space Deleted=0.5\r\n"
          "Total Files Transfered=7\r\n"
          "Total Space Transfered=0.1\r\n";
}

} // namespace

class SettingsRoundTripTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void handWrittenFileSurvivesARun()
    {
        MainFormRig rig;
        const QString summer = rig.tmp.filePath(QStringLiteral("Summer Holiday"));
        QVERIFY(QDir().mkpath(summer));
        const QByteArray original = handWritten(rig.pics, summer);
        QVERIFY(writeFile(rig.settingsPath, original));
        rig.start();
        TMainForm *form = rig.form();
        // Top is the y and Left the x. 0x40 is read as 64, and a slightly negative Left is kept,
        // unlike the far-off position in positionOffEveryScreenOpensAt100().
        QCOMPARE(form->frameGeometry().topLeft(), QPoint(-5, 64));
        QCOMPARE(form->centralWidget()->size(), QSize(523, 300));
        // The sample spells this key and its section in lower case, while the program writes
        // "Delete On Convert" under "[Options]", so names have to match whatever their case.
        QVERIFY(rig.action("DeleteOnConvert1")->isChecked());
        QCOMPARE(rig.control<controls::DirectoryListBox>("DirectoryListBox1")->directory(), rig.pics);
        // Target 3 has a directory but no name, and target 4 a name but the directory "Undefined".
        // Neither may raise an error.
        QVERIFY(rig.messages.errors.isEmpty());

        QTest::keyClick(rig.keyReceiver(), Qt::Key_X, Qt::ControlModifier);
        QVERIFY(!form->isVisible());
        // Every value comes back as it was, in the file's own lines; the
        // integer forms are written plainly, the reals with the locale's
        // separator, and 0.1 as the 6-byte real holds it.
        QByteArray expected = original;
        // The save ends its lines with LF alone, so the sample's CRLF ends are converted before
        // comparing.
        expected.replace("\r\n", "\n");
        expected.replace("Top=0x40", "Top=64");
        expected.replace("Total Space Deleted=0.5", "Total Space Deleted=" + localDecimalBytes("0.5"));
        // 0.5 is a power of two and stays exact. A 6-byte real has a 40-bit significand and steps
        // by 2^-43 near 0.1; the nearest step lies about 2.3e-14 above it, which shows at the
        // fifteenth decimal.
        expected.replace(
            "Total Space Transfered=0.1", "Total Space Transfered=" + localDecimalBytes("0.100000000000023"));
        // Comparing the whole file also covers what the program does not use: the comment, the
        // blank lines and the [Mine] section must survive in place.
        QCOMPARE(readFile(rig.settingsPath), expected);
    }

    void noFileWritesTheFileFromScratch()
    {
        MainFormRig rig({}, false);
        rig.start();
        rig.action("Exit1")->trigger();
        const QByteArray written = readFile(rig.settingsPath);
        // With nothing loaded, the file shows the defaults: position 100, 100, options off and,
        // below, the home folder as current directory.
        QVERIFY(written.startsWith("[Screen Position]\nTop=100\nLeft=100\n[Options]\nDelete On Convert=0\n"));
        QVERIFY(
            written.contains("[Other]\nCurrent Directory=" + QDir::homePath().toUtf8() + "\n[Targets]\n"));
        QVERIFY(written.endsWith("Total Space Transfered=0\n"));
        // Five section headers, two position lines, four options, one folder, nine target lines
        // (the switch plus four pairs) and four totals make 25, with no blank lines between
        // sections.
        QCOMPARE(written.count('\n'), 25);
    }

    void savedFolderIsOpenedOnce()
    {
        MainFormRig rig;
        const QString other = rig.tmp.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(other));
        rig.start();
        TMainForm *form = rig.form();
        auto *dirs = rig.control<controls::DirectoryListBox>("DirectoryListBox1");
        QCOMPARE(dirs->directory(), rig.pics);
        QVERIFY(browseTo(dirs, other));
        // Later activations (coming back from a dialog) leave the folder alone.
        ModalScript about;
        // The script has to be registered before the trigger, since finished() is checked as soon
        // as trigger() returns.
        about.on("AboutBox",
            [](QDialog *d) { QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton); });
        rig.action("About1")->trigger();
        QVERIFY2(about.finished(), qPrintable(about.failure()));
        // Closing the dialog, a repeated activation and a hide followed by a show are three ways
        // back to the window. Reloading the saved folder in any of them would undo the user's
        // browsing.
        QVERIFY(activateAgain(form));
        form->hide();
        form->show();
        QCOMPARE(dirs->directory(), other);
        form->close();
        QVERIFY(readFile(rig.settingsPath).contains("Current Directory=" + other.toUtf8() + "\n"));
    }

    void savedFolderThatCannotBeEntered()
    {
        MainFormRig rig;
        QVERIFY(writeFile(rig.settingsPath, "[Other]\nCurrent Directory=" + rig.pics.toUtf8() + "/gone\n"));
        rig.start();
        QCOMPARE(rig.messages.errors, QStringList { files::systemErrorText(ENOENT) });
        // The fallback is the process's working directory, not the home folder that is used when
        // no folder was saved.
        QCOMPARE(
            rig.control<controls::DirectoryListBox>("DirectoryListBox1")->directory(), QDir::currentPath());
    }

    void badTotalIsReportedAndTheRestLoads()
    {
        MainFormRig rig;
        // The bad value stands first, so the checks below also show that it does not cost the
        // entries after it.
        QVERIFY(writeFile(rig.settingsPath,
            "[Statistics]\nTotal Space Deleted=1.5 MB\nTotal Files Deleted=3\n"
            "[Targets]\nTarget 2 Name=Kept\n"));
        rig.start();
        // The comparison is retried for a while, so the message may also arrive after start() has
        // returned.
        QTRY_COMPARE(rig.messages.errors,
            QStringList { QStringLiteral("'1.5 MB' is not a valid floating point value") });
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 3);
        QCOMPARE(rig.form()->targets().name(2), QStringLiteral("Kept"));
    }

    void failedSaveIsReportedAndTheWindowCloses()
    {
        MainFormRig rig({}, false);
        // A regular file where the settings folder should be stops even root.
        const QString blocker = rig.tmp.filePath(QStringLiteral("blocker"));
        QVERIFY(writeFile(blocker, "x"));
        // The path has to be changed before start(), so that the window works with the blocked
        // path from the beginning.
        rig.settingsPath = blocker + QStringLiteral("/VORN32.INI");
        rig.start();
        rig.form()->close();
        QVERIFY(!rig.form()->isVisible());
        // A single entry means that the start stayed silent and the failed save was reported once.
        QCOMPARE(
            rig.messages.errors, QStringList { QStringLiteral("Unable to write to ") + rig.settingsPath });
        QCOMPARE(readFile(blocker), QByteArray("x"));
    }

    // A settings file the program does not use is said at start, and the exit
    // leaves it as it was.
    void unusedSettingsFileIsSaidAtStart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message"); // "@" stands for the settings file's path
        QTest::newRow("a folder in its place")
            << "folder"
            << "The settings file @ is not a regular file.\nThe program starts with its default settings and "
               "will not save them";
        QTest::newRow("no home folder")
            << "no home"
            << "No home folder is known for this user, so there is no place for the settings.\nThe program "
               "starts with its default settings and will not save them";
    }
    void unusedSettingsFileIsSaidAtStart()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        MainFormRig rig({}, false);
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(rig.settingsPath));
        else
            rig.settingsPath.clear();
        rig.start();
        // replace() changes the fetched text in place. The row without a home folder has no "@",
        // so its text is compared as it stands.
        QCOMPARE(rig.messages.errors, QStringList { message.replace(QLatin1Char('@'), rig.settingsPath) });
        rig.action("Exit1")->trigger();
        // The count is still one after the exit: a save that is skipped on purpose is not reported
        // again.
        QCOMPARE(rig.messages.errors.size(), 1);
        // The listing would also reveal a temporary or substitute file. Only the folder made by
        // the test may be there, and without a home folder nothing at all.
        QCOMPARE(allEntries(rig.tmp.filePath(QStringLiteral("config"))),
            kind == QLatin1String("folder") ? QStringList { QStringLiteral("VORN32.INI") } : QStringList());
        if (kind == QLatin1String("folder"))
            QVERIFY(QFileInfo(rig.settingsPath).isDir());
    }

    // A folder browsed to whose name holds a line break cannot be saved as
    // the folder of the next run; the exit says so and keeps the old one.
    void lineBreakFolderAtExitIsSaid()
    {
        MainFormRig rig;
        // The settings file holds one value per line, so "odd" would be read back as the folder
        // and "name" as a separate line.
        const QString odd = rig.tmp.filePath(QStringLiteral("odd\nname"));
        QVERIFY(QDir().mkpath(odd));
        rig.start();
        QVERIFY(browseTo(rig.control<controls::DirectoryListBox>("DirectoryListBox1"), odd));
        rig.action("Exit1")->trigger();
        QCOMPARE(rig.messages.errors,
            QStringList { QStringLiteral("Not saved, for a line break in the value: Current Directory.\nThe "
                                         "settings file keeps what it held") });
        QVERIFY(readFile(rig.settingsPath).contains("\nCurrent Directory=" + rig.pics.toUtf8() + "\n"));
    }

    // Two windows on one settings file, each deleting a picture and closing
    // in turn: both deletions are counted.
    void twoRunsAtOnceKeepBothCounts()
    {
        MainFormRig first;
        MainFormRig second;
        second.settingsPath = first.settingsPath;
        QVERIFY(writeImage(first.picture("a.jpg"), makeTestImage(32, 32), "jpg", false, 4096));
        QVERIFY(writeImage(second.picture("b.jpg"), makeTestImage(32, 32), "jpg", false, 8192));
        first.start();
        // Each window opens its own picture folder.
        QVERIFY(writeFile(second.settingsPath, "[Other]\nCurrent Directory=" + second.pics.toUtf8() + "\n"));
        second.start();
        QVERIFY(first.select("a.jpg"));
        QTest::mouseClick(first.control<QPushButton>("Delete"), Qt::LeftButton);
        QVERIFY(second.select("b.jpg"));
        QTest::mouseClick(second.control<QPushButton>("Delete"), Qt::LeftButton);
        QVERIFY(first.filesIn(first.pics).isEmpty() && second.filesIn(second.pics).isEmpty());
        // The first close stores one deletion, and the second has to add its own to what the file
        // holds by then. Writing only its own totals would leave a count of 1.
        first.form()->close();
        second.form()->close();
        const QByteArray written = readFile(first.settingsPath);
        // 4096 + 8192 = 12288 bytes, and 12288 / 1048576 = 0.01171875 MB.
        QVERIFY2(written.contains("\nTotal Files Deleted=2\nTotal Space Deleted="
                     + localDecimalBytes("0.01171875") + "\n"),
            written.constData());
        // Unlike the totals, the folder is not merged: the window that closes last decides it.
        QVERIFY(written.contains("\nCurrent Directory=" + second.pics.toUtf8() + "\n"));
    }

    void positionOffEveryScreenOpensAt100()
    {
        MainFormRig rig;
        QVERIFY(writeFile(rig.settingsPath, "[Screen Position]\nTop=-20000\nLeft=90000\n"));
        rig.start();
        // Both coordinates fall back together.
        QCOMPARE(rig.form()->frameGeometry().topLeft(), QPoint(100, 100));
    }

    void totalsCarryOverToTheNextRun()
    {
        MainFormRig rig;
        QVERIFY(writeImage(rig.picture("a.jpg"), makeTestImage(32, 32), "jpg", false, 4096));
        rig.start();
        QVERIFY(rig.select("a.jpg"));
        QTest::mouseClick(rig.control<QPushButton>("Delete"), Qt::LeftButton);
        QVERIFY(rig.filesIn(rig.pics).isEmpty());
        rig.form()->close();
        rig.stop();
        // The second start has only the saved file to take the earlier deletion from.
        rig.start(false);
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 1);
        // 4096 / 1048576 = 0.00390625 MB, shown with four decimals.
        QCOMPARE(rig.form()->counters().mbDeletedText(), "MB deleted  : " + localDecimal("0.0039") + " MB");
    }
};

VORNET_TEST(SettingsRoundTripTest)
#include "tst_settingsroundtrip.moc"
