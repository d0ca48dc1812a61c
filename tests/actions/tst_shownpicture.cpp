// SPDX-License-Identifier: MIT
// A delete or filing acts on the file whose picture was shown. One replaced
// or rewritten from outside since is shown as it is now and nothing is
// deleted, filed or counted; one that is gone leaves the list.
#include "common/FilingRig.h"
#include "common/TestRegistry.h"

#include <QFile>
#include <QTest>

#include <cstdio>
#include <utility>

using namespace vornet;
using namespace vornet::test;
using actions::DuplicateOutcome;

namespace {

// Checks that pressing Delete or a filing slot takes effect only on the file content the user was
// shown. Each row selects b.jpg in a FilingRig, changes or removes that file from outside, and
// presses through act(). After a change the first press must only show b.jpg afresh, and a second
// identical press must then go through. After a removal the single press must re-read the folder
// and select the next picture. For the dialog acts a b.jpg already in the target folder brings up
// the duplicate dialog, and the file can also change while that dialog is open.
enum class Act { Delete, Copy, Move, Overwrite, Rename, DuplicateDelete };
enum class Change { Replaced, RewrittenInPlace, Removed };

// The action on the selected b.jpg; target 1 is the filing target.
void act(FilingRig &rig, Act how)
{
    switch (how) {
    case Act::Delete:
        rig.actionsPtr->DeleteClick();
        return;
    case Act::Copy:
        rig.clickSlot(1);
        return;
    case Act::Move:
        rig.targets.setMoveFiles(true);
        rig.clickSlot(1);
        return;
    case Act::Overwrite:
        // The answer is stored before the click, because the dialog comes up during the click and
        // has to find it there.
        rig.resolver->answer(DuplicateOutcome::Overwrite);
        break;
    case Act::Rename:
        rig.resolver->answer(DuplicateOutcome::Rename, QStringLiteral("b2.jpg"));
        break;
    case Act::DuplicateDelete:
        rig.resolver->answer(DuplicateOutcome::Delete);
        break;
    }
    // Reached only by the three dialog acts, which leave the switch by break; the other three have
    // already pressed and returned.
    rig.clickSlot(1);
}

// Decides both the setup and the expectations: these acts need a b.jpg in the target folder
// beforehand, and that old file must still be there when the press is refused.
bool isDialogAct(Act how)
{
    return how == Act::Overwrite || how == Act::Rename || how == Act::DuplicateDelete;
}

} // namespace

class ShownPictureTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changedPictureIsShownInstead_data()
    {
        // The enums travel as int, which needs no metatype declaration, and are cast back in the
        // test body.
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("whileDialogIsUp");
        const struct
        {
            Act how;
            const char *name;
        } acts[] = { { Act::Delete, "Delete" }, { Act::Copy, "copy" }, { Act::Move, "move" },
            { Act::Overwrite, "Overwrite" }, { Act::Rename, "Rename" },
            { Act::DuplicateDelete, "duplicate dialog's Delete" } };
        for (const auto &a : acts) {
            QTest::addRow("%s, replaced", a.name) << int(a.how) << int(Change::Replaced) << false;
            QTest::addRow("%s, rewritten in place", a.name)
                << int(a.how) << int(Change::RewrittenInPlace) << false;
            // Only the dialog acts have a moment between the press and the action, so only they
            // get the two extra rows: 6 acts by 2 changes plus 3 by 2 makes 18 rows.
            if (isDialogAct(a.how)) {
                QTest::addRow("%s, replaced while the dialog is up", a.name)
                    << int(a.how) << int(Change::Replaced) << true;
                QTest::addRow("%s, rewritten while the dialog is up", a.name)
                    << int(a.how) << int(Change::RewrittenInPlace) << true;
            }
        }
    }
    void changedPictureIsShownInstead()
    {
        QFETCH(int, how);
        QFETCH(int, change);
        QFETCH(bool, whileDialogIsUp);
        FilingRig rig;
        const QString picture = rig.pics + QStringLiteral("/b.jpg");
        const QString existing = rig.target(1) + QStringLiteral("/b.jpg");
        if (isDialogAct(Act(how)))
            QVERIFY(writeFile(existing, "old"));
        QVERIFY(rig.select(QStringLiteral("b.jpg")));
        QCOMPARE(rig.view->info.fileSize, 3072);
        // 5000 bytes against the 3072 shown at first, so the size in the view is enough to tell
        // which content it describes.
        const QByteArray other(5000, 'x');
        const auto changePicture = [&] {
            if (Change(change) == Change::Replaced) {
                // Written beside b.jpg so that the rename stays within one file system; the rename
                // also uses up the name .t, which keeps the later folder listing at three files.
                const QString temporary = rig.pics + QStringLiteral("/.t");
                QVERIFY(writeFile(temporary, other));
                // As mv does: one rename over the old name.
                QCOMPARE(::rename(QFile::encodeName(temporary).constData(),
                             QFile::encodeName(picture).constData()),
                    0);
            } else {
                // Truncating keeps the same file under the name and changes only its content,
                // whereas the rename above puts a different file there.
                QFile file(picture);
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                QCOMPARE(file.write(other), qint64(other.size()));
                file.close();
                // QFile may hold written bytes back until close, so a failed flush shows up only
                // in the error state afterwards.
                QCOMPARE(file.error(), QFile::NoError);
            }
        };
        if (whileDialogIsUp)
            rig.resolver->whileShown = [&, changed = false]() mutable {
                // The hook can run again when the second press reopens the dialog. The flag lets
                // it change the file once only, so that the second press meets the content now on
                // show.
                if (!std::exchange(changed, true))
                    changePicture();
            };
        else
            changePicture();
        // Both baselines are taken just before the press, so the differences checked below come
        // from that press alone.
        const int rereadsBefore = rig.view->rereads;
        const int previewsBefore = int(rig.view->previewed.size());

        act(rig, Act(how));
        QCOMPARE(readFile(picture), other);
        QCOMPARE(rig.entries(rig.pics), QStringList({ "a.jpg", "b.jpg", "c.jpg" }));
        // Copy and Move must leave the target folder empty, and the dialog acts must leave just
        // the old b.jpg, so a b2.jpg from Rename would fail here.
        QCOMPARE(rig.entries(rig.target(1)), isDialogAct(Act(how)) ? QStringList { "b.jpg" } : QStringList());
        if (isDialogAct(Act(how)))
            QCOMPARE(readFile(existing), QByteArray("old"));
        QCOMPARE(rig.messages.warnings, QStringList());
        QCOMPARE(rig.counters.totals().TotalFilesDeleted, 0);
        QCOMPARE(rig.counters.run().SpaceSavedK, 0);
        QCOMPARE(rig.view->label4, QStringLiteral("Space Saved:"));
        QCOMPARE(rig.view->label6, QStringLiteral("K Transfered:"));
        QCOMPARE(rig.view->label7, QStringLiteral("# Transfered:"));
        // Shown again as it is now, still selected, without a re-read.
        QCOMPARE(rig.view->rereads, rereadsBefore);
        QCOMPARE(rig.view->previewed.size(), previewsBefore + 1);
        QCOMPARE(rig.view->selectedName(), QStringLiteral("b.jpg"));
        QCOMPARE(rig.view->info.fileSize, 5000);

        // What is shown now is what the next press acts on.
        rig.messages.warnings.clear();
        act(rig, Act(how));
        // Copy and Overwrite are proved by the new bytes in the target folder, the other four acts
        // by b.jpg having left the browsed folder.
        if (Act(how) == Act::Copy || Act(how) == Act::Overwrite)
            QCOMPARE(readFile(existing), other);
        else
            QVERIFY(!QFile::exists(picture));
    }

    void goneFromFilingLeavesTheList_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("copy") << int(Act::Copy);
        QTest::newRow("move") << int(Act::Move);
        QTest::newRow("Overwrite") << int(Act::Overwrite);
        QTest::newRow("Rename") << int(Act::Rename);
    }
    void goneFromFilingLeavesTheList()
    {
        QFETCH(int, how);
        FilingRig rig;
        if (isDialogAct(Act(how)))
            QVERIFY(writeFile(rig.target(1) + QStringLiteral("/b.jpg"), "old"));
        QVERIFY(rig.select(QStringLiteral("b.jpg")));
        // Overwrite and Rename find it gone after the dialog.
        if (!isDialogAct(Act(how)))
            QVERIFY(QFile::remove(rig.pics + QStringLiteral("/b.jpg")));
        else
            rig.resolver->whileShown = [&] { QVERIFY(QFile::remove(rig.pics + QStringLiteral("/b.jpg"))); };
        const int rereadsBefore = rig.view->rereads;

        act(rig, Act(how));
        // Unlike a changed picture, a missing one costs exactly one re-read, since the list itself
        // is out of date.
        QCOMPARE(rig.view->rereads, rereadsBefore + 1);
        QCOMPARE(rig.view->names, QStringList({ "a.jpg", "c.jpg" }));
        // The selection passes to the picture that followed b.jpg.
        QCOMPARE(rig.view->selectedName(), QStringLiteral("c.jpg"));
        QCOMPARE(rig.entries(rig.target(1)), isDialogAct(Act(how)) ? QStringList { "b.jpg" } : QStringList());
        QCOMPARE(rig.messages.warnings, QStringList());
        QCOMPARE(rig.view->label6, QStringLiteral("K Transfered:"));
        QCOMPARE(rig.view->label7, QStringLiteral("# Transfered:"));
    }
};

VORNET_TEST(ShownPictureTest)
#include "tst_shownpicture.moc"
