// SPDX-License-Identifier: MIT
// File › Undo in the real window, by Ctrl+Z and by the menu item: each kind
// of action taken back (a move, a copy, a rename, an Overwrite whose old file
// went to the trash, a delete into the trash), strictly last first, with the
// counters and labels as they were before; each refusal (the name taken, the
// file changed or gone) changing nothing, and one that can never succeed
// taken off the list; a permanent delete or Overwrite as a barrier; and
// nothing while a picture decodes.
#include "TrashFixture.h"

#include "common/TestRegistry.h"
#include "common/UserInput.h"
#include "controls/DirectoryListBox.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>

using namespace vornet;
using namespace vornet::test;

namespace {

// The bytes given to the file that already lies in the target as b.jpg. They differ from the
// picture's own, so reading keep/b.jpg back tells which of the two files is there.
const QByteArray Existing = "the picture filed before";

// Gives a test one row per way of asking for the undo. A slot whose _data function calls this runs
// twice and reads its way with QFETCH(bool, byMenu).
void addUndoWays()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("Ctrl+Z") << false;
    QTest::newRow("File › Undo") << true;
}

// Undo as the user gives it: Ctrl+Z where the keys go, or the menu item
// chosen with the mouse.
bool undo(MainFormRig &rig, bool byMenu)
{
    // Chosen once the picture shown before is there; the one it shows is
    // waited for too.
    if (!rig.waitUntilShown())
        return false;
    if (byMenu)
        return rig.chooseByMouse("Undo1") && rig.waitUntilShown();
    // The user is back in the main window after a dialog or a menu. The
    // offscreen platform can go on naming a menu that closed as the active
    // window, which keeps the window's shortcuts from it.
    if (QApplication::activeWindow() != rig.form())
        QApplication::setActiveWindow(rig.form());
    if (QApplication::activeWindow() != rig.form())
        return false;
    QTest::keyClick(rig.keyReceiver(), Qt::Key_Z, Qt::ControlModifier);
    return rig.waitUntilShown();
}

// Nothing to undo: the item says only "Undo" and is disabled.
bool nothingToUndo(const MainFormRig &rig)
{
    // Both halves count: after a refusal the item keeps the action's text and stays enabled, so
    // neither a changed text nor the enabled state alone describes an empty undo list.
    const QAction *item = rig.action("Undo1");
    return item->text() == QLatin1String("Undo") && !item->isEnabled();
}

// The window shows b.jpg back in the folder: listed, selected, previewed.
bool showsBAgain(const MainFormRig &rig)
{
    // The list is compared in order, so b.jpg has to be back between its neighbours and not just
    // appended. The preview is compared by full path, so a b.jpg shown from the target folder
    // would not pass.
    return rig.list()->names() == QStringList({ "a.jpg", "b.jpg", "c.jpg" })
        && rig.selectedName() == QLatin1String("b.jpg") && rig.preview()->fileName() == rig.picture("b.jpg");
}

// An undo is journalled as an entry of its own, and this reads the newest one. An empty journal
// gives an empty string, because last() must not be called on an empty list; the caller's
// comparison then fails with a readable message.
QString lastJournalAction(const MainFormRig &rig)
{
    const QList<QJsonObject> journal = journalOf(rig.journalPath);
    return journal.isEmpty() ? QString() : journal.last().value("action").toString();
}

} // namespace

class UndoTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theItemAfterRefresh()
    {
        MainFormRig rig;
        rig.start();
        QAction *item = rig.action("Undo1");
        QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        const QList<QAction *> items = menuOf(item)->actions();
        // The item has to come directly after Refresh1 in the same menu: with Refresh1 at index 3
        // it must be at 4. A separator is an action too, so one placed between them would fail
        // this.
        QCOMPARE(items.indexOf(item), items.indexOf(rig.action("Refresh1")) + 1);
        QVERIFY(nothingToUndo(rig));
    }

    void moveGoesBack_data() { addUndoWays(); }
    void moveGoesBack()
    {
        QFETCH(bool, byMenu);
        MainFormRig rig;
        // The last argument true makes the target move files; where it is left out, as in
        // copyIsRemoved, a click on the target copies.
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep", true);
        QVERIFY(startOnB(rig));
        // Read before the click, because the move takes the file out of this folder. The later
        // comparison shows that the same bytes came back, not just a file of that name.
        const QByteArray picture = readFile(rig.picture("b.jpg"));
        rig.clickTarget(0);
        QCOMPARE(rig.filesIn(keep), QStringList { "b.jpg" });
        QCOMPARE(rig.label("Label7")->text(), QStringLiteral("# Transfered: 1"));
        QCOMPARE(rig.action("Undo1")->text(), QStringLiteral("Undo Move of b.jpg to Keep"));
        QVERIFY(rig.action("Undo1")->isEnabled());

        QVERIFY(undo(rig, byMenu));
        QVERIFY(rig.messages.warnings.isEmpty());
        QCOMPARE(readFile(rig.picture("b.jpg")), picture);
        QCOMPARE(rig.filesIn(keep), QStringList());
        QVERIFY(showsBAgain(rig));
        QVERIFY(rig.nothingCounted());
        QVERIFY(nothingToUndo(rig));
        QCOMPARE(lastJournalAction(rig), QStringLiteral("undo move"));
        // Nothing more to undo: another Ctrl+Z does nothing.
        QVERIFY(undo(rig, false));
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "a.jpg", "b.jpg", "c.jpg" }));
    }

    // A copy is removed for good, even with Delete to Trash on: the
    // original is still in its folder.
    void copyIsRemoved()
    {
        MainFormRig rig;
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep");
        QVERIFY(startOnB(rig) && turnOnTrash(rig));
        QVERIFY(rig.select(QStringLiteral("b.jpg")));
        rig.clickTarget(0);
        QCOMPARE(rig.filesIn(keep), QStringList { "b.jpg" });
        QCOMPARE(rig.action("Undo1")->text(), QStringLiteral("Undo Copy of b.jpg to Keep"));
        QVERIFY(undo(rig, false));
        QVERIFY(rig.messages.warnings.isEmpty());
        QCOMPARE(rig.filesIn(keep), QStringList());
        // The trash folder may not exist when nothing was ever put there, so a missing folder and
        // an empty one both pass.
        QVERIFY(!QFile::exists(homeTrash(rig, "files")) || rig.filesIn(homeTrash(rig, "files")).isEmpty());
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "a.jpg", "b.jpg", "c.jpg" }));
        QVERIFY(rig.nothingCounted());
        QCOMPARE(lastJournalAction(rig), QStringLiteral("undo copy"));
    }

    void renameGoesBack()
    {
        MainFormRig rig;
        QVERIFY(startWithDuplicate(rig, Existing, false, false));
        // The script has to be ready before the click, since the dialog opens and is answered
        // while clickTarget runs.
        ModalScript script;
        script.on("OverForm", [](QDialog *dialog) {
            QLineEdit *name = child<QLineEdit>(dialog, "Edit2");
            // Cleared first, or the typed name would be added to the text already in the field.
            name->clear();
            QTest::keyClicks(name, QStringLiteral("b2.jpg"));
            QTest::mouseClick(child<QPushButton>(dialog, "BitBtn1"), Qt::LeftButton);
        });
        rig.clickTarget(0);
        // Checked before the folder listing, so a dialog that never came or a step that failed is
        // reported as that and not as a wrong set of files.
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(rig.filesIn(rig.tmp.filePath("keep")), QStringList({ "b.jpg", "b2.jpg" }));
        QCOMPARE(rig.action("Undo1")->text(), QStringLiteral("Undo Rename of b.jpg to b2.jpg"));
        QVERIFY(undo(rig, true));
        QVERIFY(rig.messages.warnings.isEmpty());
        // Only b2.jpg, the copy filed under the new name, leaves the target. The older b.jpg was
        // never touched and keeps its bytes.
        QCOMPARE(rig.filesIn(rig.tmp.filePath("keep")), QStringList { "b.jpg" });
        QCOMPARE(readFile(rig.tmp.filePath("keep/b.jpg")), Existing);
        QVERIFY(showsBAgain(rig));
        QVERIFY(rig.nothingCounted());
        QCOMPARE(lastJournalAction(rig), QStringLiteral("undo rename"));
    }

    // The incoming picture goes back (moved, or its copy removed) and the
    // one it replaced comes back from the trash.
    void overwriteGoesBack_data()
    {
        QTest::addColumn<bool>("moveFiles");
        QTest::newRow("copy") << false;
        QTest::newRow("move") << true;
    }
    void overwriteGoesBack()
    {
        QFETCH(bool, moveFiles);
        MainFormRig rig;
        QVERIFY(startWithDuplicate(rig, Existing, moveFiles));
        // Held for both directions: after the Overwrite keep/b.jpg must have these bytes, and
        // after the undo it must have Existing again while the source folder has these.
        const QByteArray incoming = readFile(rig.picture("b.jpg"));
        ModalScript script;
        // Button3 is the dialog's Overwrite, as the undo text checked below confirms.
        clickInDialog(script, "Button3");
        rig.clickTarget(0);
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(readFile(rig.tmp.filePath("keep/b.jpg")), incoming);
        QCOMPARE(rig.action("Undo1")->text(), QStringLiteral("Undo Overwrite of b.jpg in Keep"));

        QVERIFY(undo(rig, false));
        QVERIFY(rig.messages.warnings.isEmpty());
        QCOMPARE(readFile(rig.tmp.filePath("keep/b.jpg")), Existing);
        QCOMPARE(rig.filesIn(rig.tmp.filePath("keep")), QStringList { "b.jpg" });
        QCOMPARE(readFile(rig.picture("b.jpg")), incoming);
        QCOMPARE(rig.filesIn(homeTrash(rig, "files")), QStringList());
        // The trash keeps a record under info for each file under files. Restoring has to remove
        // both, or a record would be left for a file that is no longer there.
        QCOMPARE(rig.filesIn(homeTrash(rig, "info")), QStringList());
        QVERIFY(showsBAgain(rig));
        QVERIFY(rig.nothingCounted());
        QCOMPARE(lastJournalAction(rig), QStringLiteral("undo overwrite"));
    }

    void trashedDeleteComesBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Del") << "Del";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("dialog's Delete") << "Button1";
    }
    void trashedDeleteComesBack()
    {
        QFETCH(QString, how);
        MainFormRig rig;
        QVERIFY(startWithDuplicate(rig, Existing));
        const QByteArray picture = readFile(rig.picture("b.jpg"));
        QVERIFY(rig.select(QStringLiteral("b.jpg")));
        ModalScript script;
        // Ways named Button are clicks in the duplicate dialog, so the target must be clicked to
        // open it. The other ways go to pressDelete, which needs no dialog script.
        if (how.startsWith(QLatin1String("Button"))) {
            clickInDialog(script, how.toLatin1());
            rig.clickTarget(0);
            QVERIFY2(script.finished(), qPrintable(script.failure()));
        } else {
            pressDelete(rig, how);
        }
        QCOMPARE(rig.filesIn(homeTrash(rig, "files")), QStringList { "b.jpg" });
        QCOMPARE(rig.action("Undo1")->text(), QStringLiteral("Undo Delete of b.jpg"));
        // With no space saved the label is the bare caption, so any other text shows that the
        // delete was counted. Without this check, nothingCounted() after the undo could pass for a
        // delete that never counted.
        QVERIFY(rig.label("Label4")->text() != QLatin1String("Space Saved:"));

        QVERIFY(undo(rig, true));
        QVERIFY(rig.messages.warnings.isEmpty());
        QCOMPARE(readFile(rig.picture("b.jpg")), picture);
        QCOMPARE(rig.filesIn(homeTrash(rig, "files")), QStringList());
        QCOMPARE(rig.filesIn(homeTrash(rig, "info")), QStringList());
        QVERIFY(showsBAgain(rig));
        QVERIFY(rig.nothingCounted());
        // The journal's word for this action is trash, while the menu item calls it Delete.
        QCOMPARE(lastJournalAction(rig), QStringLiteral("undo trash"));
    }

    // Strictly last first, the counters going back one action at a time.
    void lastFirst()
    {
        MainFormRig rig;
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep", true);
        QVERIFY(startOnB(rig) && turnOnTrash(rig));
        QVERIFY(rig.select(QStringLiteral("a.jpg")));
        rig.clickTarget(0); // a.jpg moved; b.jpg selected
        QCOMPARE(rig.selectedName(), QStringLiteral("b.jpg"));
        pressDelete(rig, QStringLiteral("button")); // b.jpg into the trash
        const QString afterMove = rig.label("Label7")->text();
        QCOMPARE(afterMove, QStringLiteral("# Transfered: 1"));
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 1);

        // The counters stand at 1 transferred and 1 deleted. The first undo takes back only the
        // delete, giving 1 and 0, and the item then names the earlier move; the second undo brings
        // both to nothing.
        QVERIFY(undo(rig, false));
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "b.jpg", "c.jpg" }));
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, 0);
        QCOMPARE(rig.label("Label4")->text(), QStringLiteral("Space Saved:"));
        QCOMPARE(rig.label("Label7")->text(), QStringLiteral("# Transfered: 1"));
        QCOMPARE(rig.action("Undo1")->text(), QStringLiteral("Undo Move of a.jpg to Keep"));

        QVERIFY(undo(rig, false));
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "a.jpg", "b.jpg", "c.jpg" }));
        QCOMPARE(rig.filesIn(keep), QStringList());
        // The selection follows the picture that was just brought back, here a.jpg, and does not
        // stay on b.jpg.
        QCOMPARE(rig.selectedName(), QStringLiteral("a.jpg"));
        QVERIFY(rig.nothingCounted());
        QVERIFY(nothingToUndo(rig));
    }

    // A refused undo says why and changes nothing. Refused because its old
    // name is taken (which the user can free), it stays the next undo;
    // refused because what it would take back is no longer as the action
    // left it, it never can succeed: it leaves the list, the action before
    // it is undone next (with its own checks), and the refused action stays
    // counted.
    void refusals_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("forGood");
        QTest::newRow("move, name taken") << "move"
                                          << "name taken"
                                          << "%1 holds a file of that name now" << false;
        QTest::newRow("move, file changed") << "move"
                                            << "changed"
                                            << "the file in %2 is no longer the one left there" << true;
        QTest::newRow("move, filed file gone") << "move"
                                               << "gone"
                                               << "the file in %2 is no longer the one left there" << true;
        QTest::newRow("copy, file changed") << "copy"
                                            << "changed"
                                            << "the file in %2 is no longer the one left there" << true;
        QTest::newRow("copy, filed file gone") << "copy"
                                               << "gone"
                                               << "the file in %2 is no longer the one left there" << true;
        QTest::newRow("trashed delete, name taken") << "trash"
                                                    << "name taken"
                                                    << "%1 holds a file of that name now" << false;
        QTest::newRow("trashed delete, file changed in the trash")
            << "trash"
            << "changed"
            << "it is no longer in the trash as it was put there" << true;
        QTest::newRow("trashed delete, restored by another program")
            << "trash"
            << "restored"
            << "it is no longer in the trash as it was put there" << true;
        QTest::newRow("overwrite, replaced file gone from the trash")
            << "overwrite"
            << "gone"
            << "the file it replaced is no longer in the trash as it was put there" << true;
    }
    void refusals()
    {
        QFETCH(QString, action);
        QFETCH(QString, meanwhile);
        QFETCH(QString, reason);
        QFETCH(bool, forGood);
        MainFormRig rig;
        const bool moves = action == QLatin1String("move");
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep", moves);
        if (action == QLatin1String("overwrite"))
            QVERIFY(writeFile(keep + QStringLiteral("/b.jpg"), Existing));
        QVERIFY(startOnB(rig));
        if (action == QLatin1String("trash") || action == QLatin1String("overwrite"))
            QVERIFY(turnOnTrash(rig));
        // First a.jpg is filed: the action before the one refused.
        QVERIFY(rig.select(QStringLiteral("a.jpg")));
        rig.clickTarget(0);
        QCOMPARE(rig.filesIn(keep).contains(QStringLiteral("a.jpg")), true);
        const QString beforeText = QStringLiteral("Undo %1 of a.jpg to Keep").arg(moves ? "Move" : "Copy");
        QCOMPARE(rig.action("Undo1")->text(), beforeText);

        QVERIFY(rig.select(QStringLiteral("b.jpg")));
        const QByteArray picture = readFile(rig.picture("b.jpg"));
        QString changed = keep + QStringLiteral("/b.jpg");
        if (action == QLatin1String("trash")) {
            pressDelete(rig, QStringLiteral("button"));
            changed = homeTrash(rig, "files/b.jpg");
        } else if (action == QLatin1String("overwrite")) {
            ModalScript script;
            clickInDialog(script, "Button3");
            rig.clickTarget(0);
            QVERIFY2(script.finished(), qPrintable(script.failure()));
            QCOMPARE(readFile(changed), picture);
            changed = homeTrash(rig, "files/b.jpg");
            QCOMPARE(readFile(changed), Existing);
        } else {
            rig.clickTarget(0);
        }
        const QString text = rig.action("Undo1")->text();
        const QString totals = rig.form()->counters().spaceSavedText() + rig.label("Label7")->text();
        if (meanwhile == QLatin1String("name taken")) {
            QVERIFY(writeFile(rig.picture("b.jpg"), "another b"));
        } else if (meanwhile == QLatin1String("changed")) {
            QVERIFY(writeFile(changed, "rewritten"));
        } else if (meanwhile == QLatin1String("gone")) {
            QVERIFY(QFile::remove(changed));
        } else {
            // A file manager's restore: the file back under its name, its
            // .trashinfo gone.
            QVERIFY(QFile::rename(changed, rig.picture("b.jpg")));
            QVERIFY(QFile::remove(homeTrash(rig, "info/b.jpg.trashinfo")));
        }

        QVERIFY(undo(rig, false));
        const QString verb = action == QLatin1String("copy") ? "Copy"
            : moves                                          ? "Move"
            : action == QLatin1String("overwrite")           ? "Overwrite"
                                                             : "Delete";
        QString warning = QStringLiteral("Cannot undo the %1 of b.jpg: ").arg(verb)
            + QString(reason).replace("%1", rig.pics).replace("%2", keep);
        if (forGood)
            warning
                += QStringLiteral(". It is taken off the list; Undo now takes back the action before it.");
        QCOMPARE(rig.messages.warnings, QStringList { warning });
        // Nothing changed.
        if (meanwhile == QLatin1String("name taken"))
            QCOMPARE(readFile(rig.picture("b.jpg")), QByteArray("another b"));
        else if (meanwhile == QLatin1String("restored"))
            QCOMPARE(readFile(rig.picture("b.jpg")), picture);
        else if (action != QLatin1String("copy") && action != QLatin1String("overwrite"))
            QVERIFY(!QFile::exists(rig.picture("b.jpg")));
        if (meanwhile == QLatin1String("gone") || meanwhile == QLatin1String("restored"))
            QVERIFY(!QFile::exists(changed));
        else
            QCOMPARE(readFile(changed),
                meanwhile == QLatin1String("changed")      ? QByteArray("rewritten")
                    : action == QLatin1String("overwrite") ? Existing
                                                           : picture);
        if (action == QLatin1String("overwrite"))
            QCOMPARE(readFile(keep + QStringLiteral("/b.jpg")), picture);
        QCOMPARE(rig.form()->counters().spaceSavedText() + rig.label("Label7")->text(), totals);
        QVERIFY(rig.action("Undo1")->isEnabled());
        if (!forGood) {
            QCOMPARE(rig.action("Undo1")->text(), text);
            return;
        }

        // The filing of a.jpg is next, and is taken back.
        QCOMPARE(rig.action("Undo1")->text(), beforeText);
        QVERIFY(undo(rig, true));
        QCOMPARE(rig.messages.warnings, QStringList { warning });
        QVERIFY(!rig.filesIn(keep).contains(QStringLiteral("a.jpg")));
        QCOMPARE(readFile(rig.picture("a.jpg")), picture);
        QVERIFY(nothingToUndo(rig));
        // The action refused for good happened and stays counted; the
        // filing of a.jpg does not.
        const bool deleted = action == QLatin1String("trash");
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, deleted ? 1 : 0);
        QCOMPARE(rig.form()->counters().totals().TotalFilesTransferred, deleted ? 0 : 1);
        QCOMPARE(rig.label("Label7")->text(),
            deleted ? QStringLiteral("# Transfered:") : QStringLiteral("# Transfered: 1"));
        QCOMPARE(rig.label("Label4")->text() == QLatin1String("Space Saved:"), !deleted);
    }

    // Refused for good with nothing before it: the list is empty after.
    void lastStepRefusedForGood()
    {
        MainFormRig rig;
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep", true);
        QVERIFY(startOnB(rig));
        rig.clickTarget(0);
        QVERIFY(QFile::remove(keep + QStringLiteral("/b.jpg")));
        QVERIFY(undo(rig, false));
        QCOMPARE(rig.messages.warnings,
            QStringList { QStringLiteral("Cannot undo the Move of b.jpg: the file in %1 is no longer the one "
                                         "left there. It is taken off the list.")
                              .arg(keep) });
        QVERIFY(nothingToUndo(rig));
        QCOMPARE(rig.label("Label7")->text(), QStringLiteral("# Transfered: 1"));
    }

    // A permanent delete, or an Overwrite whose old file is gone, cannot be
    // undone, and nothing before it can.
    void barriers_data()
    {
        QTest::addColumn<QString>("barrier");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("warning");
        QTest::newRow("delete") << "delete"
                                << "Undo Delete of b.jpg"
                                << "The Delete of b.jpg cannot be undone: it was deleted for good. Nothing "
                                   "before it can be undone.";
        QTest::newRow("overwrite")
            << "overwrite"
            << "Undo Overwrite of b.jpg in Keep"
            << "The Overwrite of b.jpg cannot be undone: the file it replaced was deleted "
               "for good. Nothing before it can be undone.";
    }
    void barriers()
    {
        QFETCH(QString, barrier);
        QFETCH(QString, text);
        QFETCH(QString, warning);
        MainFormRig rig;
        // The two false arguments choose copying and leave the trash off, so both the Del key and
        // the Overwrite delete for good in this test.
        QVERIFY(startWithDuplicate(rig, Existing, false, false));
        // First a copy of a.jpg, which could be undone on its own.
        QVERIFY(rig.select(QStringLiteral("a.jpg")));
        rig.clickTarget(0);
        QVERIFY(rig.select(QStringLiteral("b.jpg")));
        ModalScript script;
        if (barrier == QLatin1String("delete")) {
            pressDelete(rig, QStringLiteral("Del"));
        } else {
            clickInDialog(script, "Button3");
            rig.clickTarget(0);
            QVERIFY2(script.finished(), qPrintable(script.failure()));
        }
        QCOMPARE(rig.action("Undo1")->text(), text);
        // A copy of the totals taken before the attempts, so later changes to the counters would
        // show up against it.
        const state::LifetimeTotals totals = rig.form()->counters().totals();

        // Asked twice, once each way, and the same warning is expected both times. If the barrier
        // were dropped after its first warning, the second undo would reach the copy of a.jpg and
        // remove it from the target.
        QVERIFY(undo(rig, false));
        QVERIFY(undo(rig, true));
        QCOMPARE(rig.messages.warnings, QStringList({ warning, warning }));
        QCOMPARE(rig.action("Undo1")->text(), text);
        QCOMPARE(rig.filesIn(rig.tmp.filePath("keep")), QStringList({ "a.jpg", "b.jpg" }));
        QCOMPARE(rig.form()->counters().totals().TotalFilesTransferred, totals.TotalFilesTransferred);
        QCOMPARE(rig.form()->counters().totals().TotalFilesDeleted, totals.TotalFilesDeleted);
    }

    // Undone while the user browses the target, the picture leaves its list.
    void theTargetsListFollows()
    {
        MainFormRig rig;
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep", true);
        QVERIFY(startOnB(rig));
        rig.clickTarget(0);
        // From here the file list shows the target folder, so the undo has to refresh a list that
        // is not the picture's own folder. The return of b.jpg is therefore checked on disk.
        QVERIFY(browseTo(rig.control<controls::DirectoryListBox>("DirectoryListBox1"), keep));
        QCOMPARE(rig.list()->names(), QStringList { "b.jpg" });
        QVERIFY(undo(rig, true));
        QVERIFY(rig.messages.warnings.isEmpty());
        QCOMPARE(rig.list()->names(), QStringList());
        QCOMPARE(rig.filesIn(rig.pics), QStringList({ "a.jpg", "b.jpg", "c.jpg" }));
    }

    void refusedWhileBusy()
    {
        MainFormRig rig;
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep", true);
        QVERIFY(startOnB(rig));
        // c.jpg, which the move shows next, is decoded, not read ahead.
        rig.preview()->setReadAheadEnabled(false);
        HeldDecodes decodes;
        decodes.holdShown(rig.picture("c.jpg"));
        rig.clickTarget(0, 0, false);
        QVERIFY(decodes.waitUntilHolding(1));
        QVERIFY(rig.form()->isBusy());
        QTest::keyClick(rig.keyReceiver(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(rig.chooseByMouse("Undo1"));
        QCOMPARE(rig.filesIn(keep), QStringList { "b.jpg" });
        decodes.release();
        QVERIFY(rig.waitUntilShown());
        QVERIFY(undo(rig, false));
        QCOMPARE(rig.filesIn(keep), QStringList());
    }
};

// The class is declared with Q_OBJECT in a .cpp file, so the moc output has to be included at the
// end of this same file, after the class definition.
VORNET_TEST(UndoTest)
#include "tst_undo.moc"
