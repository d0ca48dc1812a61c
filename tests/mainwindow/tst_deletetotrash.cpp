// SPDX-License-Identifier: MIT
// Options › Delete to Trash in the real window: every way of deleting, the
// duplicate dialog's Delete and the file an Overwrite replaces go to the
// trash (the home trash in the test's XDG_DATA_HOME, or the trash of another
// volume); a trash that cannot take the file deletes nothing and says why;
// the setting is saved; and every change is in the journal.
#include "TrashFixture.h"

#include "common/MissingFixture.h"
#include "common/TestRegistry.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace vornet;
using namespace vornet::test;

class DeleteToTrashTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void offByDefaultAndAfterTheFourItems()
    {
        MainFormRig rig;
        rig.start();
        QAction *item = rig.action("DeleteToTrash1");
        QCOMPARE(item->text(), QStringLiteral("Delete to Trash"));
        QVERIFY(item->isCheckable());
        QVERIFY(!item->isChecked());
        const QList<QAction *> items = menuOf(item)->actions();
        // indexOf counts from 0, so 4 is the fifth entry, directly behind UseTargets1 at 3.
        QCOMPARE(items.indexOf(item), 4);
        QCOMPARE(items.at(3), rig.action("UseTargets1"));
    }

    void deleteGoesToTheHomeTrash_data() { addDeleteRows(); }
    void deleteGoesToTheHomeTrash()
    {
        QFETCH(QString, how);
        MainFormRig rig;
        QVERIFY(startOnB(rig));
        // Read now, because the source no longer exists once the delete has run.
        const QByteArray picture = readFile(rig.picture("b.jpg"));
        QVERIFY(turnOnTrash(rig));
        // Choosing the menu command took clicks elsewhere. Selecting the row again gives the list
        // the focus, which pressDelete needs: it sends Del and Escape to whichever widget has it.
        QVERIFY(rig.select(QStringLiteral("b.jpg")));

        pressDelete(rig, how);
        QVERIFY(rig.messages.warnings.isEmpty());
        // filesIn sorts by name and includes hidden files, so a temporary file left behind would
        // fail the comparison too.
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "a.jpg", "c.jpg" }));
        QCOMPARE(rig.filesIn(homeTrash(rig, "files")), QStringList { "b.jpg" });
        QCOMPARE(readFile(homeTrash(rig, "files/b.jpg")), picture);
        const QByteArray info = readFile(homeTrash(rig, "info/b.jpg.trashinfo"));
        // The home trash records the absolute path, percent-encoded with its slashes kept. The
        // comparison stops at "DeletionDate=" because the time differs from run to run.
        QVERIFY(info.startsWith("[Trash Info]\n" + expectedInfoPath(rig.picture("b.jpg")) + "DeletionDate="));
        // Counted as a delete is.
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 1);
        QVERIFY(rig.label("Label4")->text() != QLatin1String("Space Saved:"));
        // The selection moves on to the picture after the deleted one.
        QCOMPARE(rig.selectedName(), QStringLiteral("c.jpg"));

        const QList<QJsonObject> journal = journalOf(rig.journalPath);
        // One line for the delete; switching the option on adds none.
        QCOMPARE(journal.size(), 1);
        QCOMPARE(journal[0].value("action").toString(), QStringLiteral("trash"));
        QCOMPARE(journal[0].value("source").toString(), rig.picture("b.jpg"));
        QCOMPARE(journal[0].value("trash").toString(), homeTrash(rig, "files/b.jpg"));
        QCOMPARE(journal[0].value("bytes").toInteger(), qint64(picture.size()));
    }

    // Off again, a delete is for good.
    void offAgainDeletesForGood()
    {
        MainFormRig rig;
        QVERIFY(startOnB(rig));
        QVERIFY(turnOnTrash(rig));
        // The item is checkable, so choosing it a second time clears the check mark that
        // turnOnTrash set.
        QVERIFY(rig.chooseByMouse("DeleteToTrash1"));
        QVERIFY(!rig.action("DeleteToTrash1")->isChecked());
        QVERIFY(rig.select(QStringLiteral("b.jpg")));
        pressDelete(rig, QStringLiteral("Del"));
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "a.jpg", "c.jpg" }));
        QVERIFY(!QFile::exists(homeTrash(rig, "files/b.jpg")));
        const QList<QJsonObject> journal = journalOf(rig.journalPath);
        QCOMPARE(journal.size(), 1);
        QCOMPARE(journal[0].value("action").toString(), QStringLiteral("delete"));
        // The key is left out altogether for a permanent delete, not written with an empty value.
        QVERIFY(!journal[0].contains("trash"));
    }

    void duplicateDialogsDeleteGoesToTheTrash()
    {
        MainFormRig rig;
        QVERIFY(startWithDuplicate(rig, "the picture filed before"));
        const QByteArray incoming = readFile(rig.picture("b.jpg"));
        // The script has to exist before clickTarget, because the dialog is answered while that
        // click is still being handled. finished() then tells whether the expected dialog came up
        // and was dealt with.
        ModalScript script;
        clickInDialog(script, "Button1");
        rig.clickTarget(0);
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QVERIFY(rig.messages.warnings.isEmpty());
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "a.jpg", "c.jpg" }));
        // Button1 discards the incoming picture from the browsed folder; the one filed earlier
        // stays in the target as it was.
        QCOMPARE(readFile(homeTrash(rig, "files/b.jpg")), incoming);
        QCOMPARE(readFile(rig.tmp.filePath("keep/b.jpg")), QByteArray("the picture filed before"));
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 1);
    }

    // The file an Overwrite replaces goes to the trash; the incoming picture
    // takes its name.
    void overwriteTrashesTheReplacedPicture_data()
    {
        QTest::addColumn<bool>("moveFiles");
        QTest::newRow("copy") << false;
        QTest::newRow("move") << true;
    }
    void overwriteTrashesTheReplacedPicture()
    {
        QFETCH(bool, moveFiles);
        MainFormRig rig;
        const QByteArray existing = "the picture filed before";
        QVERIFY(startWithDuplicate(rig, existing, moveFiles));
        const QByteArray incoming = readFile(rig.picture("b.jpg"));
        const QString dest = rig.tmp.filePath("keep/b.jpg");
        ModalScript script;
        clickInDialog(script, "Button3");
        rig.clickTarget(0);
        QVERIFY2(script.finished(), qPrintable(script.failure()));

        QVERIFY(rig.messages.warnings.isEmpty());
        QCOMPARE(readFile(dest), incoming);
        // Exactly one file in the target shows that the replacement left no temporary or backup
        // name beside it.
        QCOMPARE(rig.filesIn(rig.tmp.filePath("keep")), QStringList { "b.jpg" });
        QCOMPARE(rig.filesIn(homeTrash(rig, "files")), QStringList { "b.jpg" });
        QCOMPARE(readFile(homeTrash(rig, "files/b.jpg")), existing);
        QVERIFY(readFile(homeTrash(rig, "info/b.jpg.trashinfo")).contains("\n" + expectedInfoPath(dest)));
        // The old picture is in the trash by its own inode, not as a second
        // name of the new one.
        struct stat inTrash;
        // lstat looks at the trash entry itself and would not follow a symbolic link. A link count
        // of 2 would mean that the old picture's data still had another name somewhere.
        QCOMPARE(::lstat(QFile::encodeName(homeTrash(rig, "files/b.jpg")).constData(), &inTrash), 0);
        QCOMPARE(inTrash.st_nlink, nlink_t(1));
        // Only the source side differs between the rows: a move takes b.jpg out of the browsed
        // folder, a copy leaves it there.
        QCOMPARE(rig.filesIn(rig.pics),
            moveFiles ? QStringList({ "a.jpg", "c.jpg" }) : QStringList({ "a.jpg", "b.jpg", "c.jpg" }));
        QCOMPARE(rig.form()->counters().totals().TotalFilesTransferred, 1);
        // An overwrite counts as one transfer. The replaced picture going to the trash does not
        // count as a deletion.
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 0);

        const QList<QJsonObject> journal = journalOf(rig.journalPath);
        // The whole overwrite is a single entry naming source, target and trash place, not one
        // entry for trashing and another for filing.
        QCOMPARE(journal.size(), 1);
        QCOMPARE(journal[0].value("action").toString(), QStringLiteral("overwrite"));
        QCOMPARE(journal[0].value("source").toString(), rig.picture("b.jpg"));
        QCOMPARE(journal[0].value("target").toString(), dest);
        QCOMPARE(journal[0].value("trash").toString(), homeTrash(rig, "files/b.jpg"));
    }

    // No trash can take the file (the home trash's place holds a file):
    // nothing is deleted or replaced, and the user reads why.
    void refusedByTheTrash_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Del") << "Del";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("Delete button") << "button";
        // The last two values are object names of buttons in the duplicate dialog; the three
        // before them are the words pressDelete takes.
        QTest::newRow("dialog's Delete") << "Button1";
        QTest::newRow("Overwrite") << "Button3";
    }
    void refusedByTheTrash()
    {
        QFETCH(QString, how);
        MainFormRig rig;
        const QByteArray existing = "the picture filed before";
        // The comparison is case-sensitive: "Button1" and "Button3" select the dialog, while
        // "button" goes to pressDelete and its click on the main window's Delete.
        const bool dialog = how.startsWith(QLatin1String("Button"));
        QVERIFY(dialog ? startWithDuplicate(rig, existing) : (startOnB(rig) && turnOnTrash(rig)));
        QVERIFY(QDir().mkpath(rig.dataHome));
        // homeTrash with an empty part ends in "/Trash/"; chopping one character gives the path of
        // the trash folder itself. A plain file there keeps the folders below it from being made,
        // hence "Not a directory" in the warning.
        QVERIFY(writeFile(homeTrash(rig, QString()).chopped(1), "not a folder"));
        const QByteArray incoming = readFile(rig.picture("b.jpg"));
        QVERIFY(rig.select(QStringLiteral("b.jpg")));

        ModalScript script;
        if (dialog) {
            clickInDialog(script, how.toLatin1());
            rig.clickTarget(0);
            QVERIFY2(script.finished(), qPrintable(script.failure()));
            QCOMPARE(readFile(rig.tmp.filePath("keep/b.jpg")), existing);
        } else {
            pressDelete(rig, how);
        }
        QCOMPARE(rig.messages.warnings,
            QStringList { QStringLiteral("Cannot move b.jpg to the trash: Not a directory") });
        QCOMPARE(readFile(rig.picture("b.jpg")), incoming);
        QCOMPARE(rig.selectedName(), QStringLiteral("b.jpg"));
        QVERIFY(rig.nothingCounted());
        // A refused delete or overwrite leaves no record, so the journal file is not even created.
        QVERIFY(!QFile::exists(rig.journalPath));
    }

    // A picture on another volume goes to that volume's trash: the user's
    // own .Trash-$uid, or .Trash/$uid where the administrator made a sticky
    // .Trash; its Path= is relative to the volume's top folder.
    void anotherVolumesTrash_data()
    {
        QTest::addColumn<bool>("sharedTrash");
        QTest::newRow(".Trash-$uid") << false;
        QTest::newRow("sticky .Trash") << true;
    }
    void anotherVolumesTrash()
    {
        QFETCH(bool, sharedTrash);
        MainFormRig rig;
        TmpfsMount volume(rig.tmp.path(), 4 << 20, QStringLiteral("pics"));
        if (!volume.isValid())
            VORNET_MISSING_FIXTURE(volume.error());
        const QString uid = QString::number(::geteuid());
        if (sharedTrash) {
            QVERIFY(QDir().mkpath(rig.pics + QStringLiteral("/.Trash")));
            QCOMPARE(::chmod(QFile::encodeName(rig.pics + QStringLiteral("/.Trash")).constData(), 01777), 0);
        }
        QVERIFY(startOnB(rig));
        const QByteArray picture = readFile(rig.picture("b.jpg"));
        QVERIFY(turnOnTrash(rig));
        QVERIFY(rig.select(QStringLiteral("b.jpg")));
        pressDelete(rig, QStringLiteral("Del"));

        QVERIFY(rig.messages.warnings.isEmpty());
        const QString trash = rig.pics + (sharedTrash ? QStringLiteral("/.Trash/") + uid : "/.Trash-" + uid);
        QCOMPARE(readFile(trash + QStringLiteral("/files/b.jpg")), picture);
        QVERIFY(readFile(trash + QStringLiteral("/info/b.jpg.trashinfo")).contains("\nPath=b.jpg\n"));
        QVERIFY(!QFile::exists(homeTrash(rig, "files/b.jpg")));
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "a.jpg", "c.jpg" }));
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 1);
        rig.stop();
    }

    // Saved at the end of [Options] once on; read back on the next start.
    void theSettingIsSaved()
    {
        MainFormRig rig;
        rig.start();
        QVERIFY(turnOnTrash(rig));
        rig.form()->close();
        rig.stop();
        const QByteArray saved = readFile(rig.settingsPath);
        // Matching three neighbouring lines checks the place of the key as well as its value: last
        // in [Options], right before [Targets].
        QVERIFY2(
            saved.contains("Extended File Formats=0\nDelete To Trash=1\n[Targets]\n"), saved.constData());
        // The same rig starts again on the same settings file, so the check mark can come only
        // from what was saved.
        rig.start();
        QVERIFY(rig.action("DeleteToTrash1")->isChecked());
        QVERIFY(rig.chooseByMouse("DeleteToTrash1"));
        rig.form()->close();
        rig.stop();
        // Switched off again, the key stays in the file with the value 0; it is not removed.
        QVERIFY(
            readFile(rig.settingsPath).contains("Extended File Formats=0\nDelete To Trash=0\n[Targets]\n"));
    }

    // Never turned on, the option leaves no trace in the file.
    void aFileWithoutTheKeyStaysWithout()
    {
        MainFormRig rig;
        rig.start();
        rig.form()->close();
        rig.stop();
        QVERIFY(readFile(rig.settingsPath).contains("Extended File Formats=0\n[Targets]\n"));
        QVERIFY(!readFile(rig.settingsPath).contains("Trash"));
    }

    // Each kind of filing is journalled as it happened.
    void filingsAreJournalled()
    {
        MainFormRig rig;
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep");
        // Only c.jpg has a duplicate waiting in the target. Filing b.jpg therefore goes through
        // without a dialog, while filing c.jpg brings up OverForm.
        QVERIFY(writeFile(keep + QStringLiteral("/c.jpg"), "an older c"));
        QVERIFY(startOnB(rig));
        rig.clickTarget(0);
        QVERIFY(rig.select(QStringLiteral("c.jpg")));
        ModalScript script;
        script.on("OverForm", [](QDialog *dialog) {
            QLineEdit *name = child<QLineEdit>(dialog, "Edit2");
            // Cleared first, since keyClicks types into the text already there and would not
            // replace it.
            name->clear();
            QTest::keyClicks(name, QStringLiteral("c2.jpg"));
            QTest::mouseClick(child<QPushButton>(dialog, "BitBtn1"), Qt::LeftButton);
        });
        rig.clickTarget(0);
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QVERIFY(rig.messages.warnings.isEmpty());

        const QList<QJsonObject> journal = journalOf(rig.journalPath);
        QCOMPARE(journal.size(), 2);
        QCOMPARE(journal[0].value("action").toString(), QStringLiteral("copy"));
        QCOMPARE(journal[0].value("source").toString(), rig.picture("b.jpg"));
        QCOMPARE(journal[0].value("target").toString(), keep + QStringLiteral("/b.jpg"));
        // Filing under a new name is recorded as "rename" although the target is set to copy; the
        // target path carries the new name.
        QCOMPARE(journal[1].value("action").toString(), QStringLiteral("rename"));
        QCOMPARE(journal[1].value("source").toString(), rig.picture("c.jpg"));
        QCOMPARE(journal[1].value("target").toString(), keep + QStringLiteral("/c2.jpg"));
        QVERIFY(QDateTime::fromString(journal[0].value("time").toString(), Qt::ISODate).isValid());
    }

    // A journal that cannot be written stops nothing and is reported once.
    void anUnwritableJournalIsReportedOnce()
    {
        MainFormRig rig;
        QVERIFY(QDir().mkpath(rig.tmp.filePath("state")));
        // A plain file where the journal's folder belongs makes each attempt to write the journal
        // fail, without touching the pictures.
        QVERIFY(writeFile(rig.tmp.filePath("state/vornet"), "not a folder"));
        QVERIFY(startOnB(rig));
        pressDelete(rig, QStringLiteral("Del"));
        // No new selection is needed: after b.jpg is deleted, c.jpg is selected and the list keeps
        // the focus, so the second Del takes c.jpg and leaves a.jpg.
        pressDelete(rig, QStringLiteral("Del"));
        QCOMPARE(rig.filesIn(rig.pics), QStringList { "a.jpg" });
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 2);
        // Two deletes failed to be recorded, yet the list holds one warning.
        QCOMPARE(rig.messages.warnings,
            QStringList { QStringLiteral("Cannot write the journal %1: Not a directory\nWhere pictures go is "
                                         "not recorded.")
                              .arg(rig.journalPath) });
    }
};

VORNET_TEST(DeleteToTrashTest)
#include "tst_deletetotrash.moc"
